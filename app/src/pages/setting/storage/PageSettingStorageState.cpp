/*
 * Holds what the storage pane shows as Qt properties, written by the pane's logic and read by the
 * view. Each setter assigns and emits its signal only when the value differs, so repeated writes
 * do not trigger the bindings again. The used capacity is kept twice: a bound of at least 2 for
 * the entries, and the measured figure for display, both announced by one signal.
 */
#include "pages/setting/storage/PageSettingStorageState.h"

#include "platform/ToFixedTwo.h"

QString PageSettingStorageState::usedGBText() const {
    // Shows the measured figure rather than the bound, so a folder of 0.5 GB shows "0.5" while
    // usedGB stays 2.
    return shortestDecimalText(_shownGB);
}

void PageSettingStorageState::setSizeText(const QString &value) {
    if (_sizeText == value)
        return;
    _sizeText = value;
    emit sizeTextChanged();
}

void PageSettingStorageState::setPathText(const QString &value) {
    if (_pathText == value)
        return;
    _pathText = value;
    emit pathTextChanged();
}

void PageSettingStorageState::setReleaseText(const QString &value) {
    if (_releaseText == value)
        return;
    _releaseText = value;
    emit releaseTextChanged();
}

void PageSettingStorageState::setSizeHint(const QString &value) {
    if (_sizeHint == value)
        return;
    _sizeHint = value;
    emit sizeHintChanged();
}

void PageSettingStorageState::setCurrentPath(const QString &value) {
    if (_currentPath == value)
        return;
    _currentPath = value;
    emit currentPathChanged();
}

void PageSettingStorageState::setConfiguredGB(qint64 value) {
    if (_configuredGB == value)
        return;
    _configuredGB = value;
    emit configuredGBChanged();
}

void PageSettingStorageState::setMaxGB(double value) {
    // The doubles are compared exactly, so any change in the last decimal emits.
    if (_maxGB == value)
        return;
    _maxGB = value;
    emit maxGBChanged();
}

void PageSettingStorageState::setUsedGB(double value) {
    // Both fields are compared, because setMeasuredGB can leave them different. After measuring
    // 0.5, a setUsedGB(2) still emits, because the shown figure changes.
    if (_usedGB == value && _shownGB == value)
        return;
    _usedGB = value;
    _shownGB = value;
    emit usedGBChanged();
}

void PageSettingStorageState::setMeasuredGB(double gigabytes) {
    // 0.5 gives a bound of 2 and shows 0.5. 12.5 gives 12.5 for both.
    const double bound = gigabytes <= 2.0 ? 2.0 : gigabytes;
    if (_usedGB == bound && _shownGB == gigabytes)
        return;
    _usedGB = bound;
    _shownGB = gigabytes;
    emit usedGBChanged();
}

void PageSettingStorageState::setIsLoading(bool value) {
    if (_isLoading == value)
        return;
    _isLoading = value;
    emit isLoadingChanged();
}

void PageSettingStorageState::setConfiguredGBText(const QString &value) {
    if (_configuredGBText == value)
        return;
    _configuredGBText = value;
    emit configuredGBTextChanged();
}

void PageSettingStorageState::setReleaseState(int value) {
    if (_releaseState == value)
        return;
    _releaseState = value;
    emit releaseStateChanged();
}

void PageSettingStorageState::setShowHistory(bool value) {
    if (_showHistory == value)
        return;
    _showHistory = value;
    emit showHistoryChanged();
}

void PageSettingStorageState::setHistoryList(const QVariantList &value) {
    // The lists are compared element by element, so rebuilding identical records does not emit.
    if (_historyList == value)
        return;
    _historyList = value;
    emit historyListChanged();
}

void PageSettingStorageState::setReleaseCountdown(const QStringList &value) {
    if (_releaseCountdown == value)
        return;
    _releaseCountdown = value;
    emit releaseCountdownChanged();
}

void PageSettingStorageState::setNextTime(qint64 value) {
    if (_nextTime == value)
        return;
    _nextTime = value;
    emit nextTimeChanged();
}

void PageSettingStorageState::setFreeDialogOpen(bool value) {
    if (_freeDialogOpen == value)
        return;
    _freeDialogOpen = value;
    emit freeDialogOpenChanged();
}
