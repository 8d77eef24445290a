/*
 * Holds the dialog's pending access-point choice against the shared latency provider and, on
 * confirm, runs the checks and the switch as a detached coroutine. The constructor snapshots the
 * stored preference and the configured access point. Taps and the switch only change fields.
 * _onSave reads them in a set order: the preference first, then the row.
 */
#include "pages/home/locators/LocatorsListState.h"

#include "bridge/ErrorCode.h"
#include "core/Detach.h"
#include "kit/BaseViewTool.h"
#include "kit/KitClock.h"
#include "pages/home/locators/DialogLatencySelectHelper.h"
#include "pages/home/locators/LatencyDataProvider.h"
#include "store/PreferencesHelper.h"

#include <QVariantMap>

LocatorsListState::LocatorsListState(QObject *parent)
    : QObject(parent), _provider(LatencyDataProvider::shared()) {
    _autoSelect = LatencyDataProvider::autoSelect();
    if (_provider)
        _selectedLocator = _provider->currentLocatorURL();
}

void LocatorsListState::_onClick(int index) {
    // A missing provider or an out-of-range index is ignored, so tapping a row of a list that was
    // replaced meanwhile changes nothing.
    if (!_provider || index < 0 || index >= _provider->dataList().size())
        return;
    const QVariantMap entry = _provider->dataList().at(index).toMap();
    _selectedLocator = entry.value(QStringLiteral("locator")).toString();
    _selectedTimeout = entry.value(QStringLiteral("timeout")).toLongLong();
    // The colour comes from the latency, not from the row, so the red check in _onSave uses
    // latencyColor's limits: 100 is green, 101 to 400 yellow, 401 and up red.
    _selectedColor = LatencyDataProvider::latencyColor(_selectedTimeout);
    emit changed();
}

void LocatorsListState::onCheck(bool value) {
    _autoSelect = value;
    emit changed();
}

void LocatorsListState::confirm() {
    if (_selectedLocator.isEmpty())
        return;
    detach(_onSave(), this, QStringLiteral("access-point choice"));
}

void LocatorsListState::cancel() {
    DialogLatencySelectHelper::closeDialog();
}

// Matches rows by the locator text, and the first matching row wins.
qint64 LocatorsListState::currentTime() const {
    if (!_provider)
        return 0;
    const QString configured = _provider->currentLocatorURL();
    for (const QVariant &entry : _provider->dataList()) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("locator")).toString() == configured)
            return map.value(QStringLiteral("timeout")).toLongLong();
    }
    return 0;
}

QCoro::Task<> LocatorsListState::_onSave() {
    // Guards the member reads after the preference write, since the dialog, and this object with
    // it, may close while it waits.
    QPointer<LocatorsListState> self(this);
    const bool stored = LatencyDataProvider::autoSelect();
    if (stored != _autoSelect) {
        // The switch was moved: only that is stored, the row is ignored.
        const bool autoSel = _autoSelect;
        co_await PreferencesHelper::setBool(LatencyDataProvider::autoKey, autoSel);
        if (self) {
            DialogLatencySelectHelper::closeDialog();
            _showTip(autoSel ? tr("locatorsAutoOpen") : tr("locatorsAutoClose"), DialogTipHelper::Success);
        }
        co_return;
    }
    QPointer<LatencyDataProvider> provider = _provider;
    if (!provider)
        co_return;
    if (_selectedLocator == provider->currentLocatorURL()) {
        _showTip(ErrorCode::getErrorMessage(1803));
        co_return;
    }
    if (_selectedColor == LatencyDataProvider::red) {
        _showTip(ErrorCode::getErrorMessage(1802));
        co_return;
    }
    // A row must be strictly faster than the configured one; when the configured one is not
    // listed, currentTime gives 0, so a row at 0 ms or more is refused.
    if (!(_selectedTimeout < currentTime())) {
        _showTip(ErrorCode::getErrorMessage(1800));
        co_return;
    }
    // Written, the dialog closed (and this object with it: only locals from here on), then the
    // node restarted, as one action on the node; refused (and said why) while another runs.
    const NodeOutcome outcome = co_await provider->switchLocator(
        NodeActor::Member, _selectedTimeout, _selectedColor, _selectedLocator, _autoSelect);
    if (outcome.kind == NodeOutcome::Refused)
        co_return;
    // Only locals and static helpers are used here, because this object may already be gone along
    // with the dialog.
    if (outcome.reached())
        BaseViewTool::instance()->showTipDialog({{QStringLiteral("title"), tr("change_successful")},
                                                 {QStringLiteral("content"), tr("locatorsChange")}});
    else
        _showTip(tr("restart_error"), DialogTipHelper::Error);
}

void LocatorsListState::_showTip(const QString &message, DialogTipHelper::TipType type) {
    // Warning toasts get the prompt title, and every other type gets the success title.
    const QString title = type == DialogTipHelper::Warning ? tr("exceptionPrompt") : tr("change_successful");
    DialogTipHelper::instance()->show({{QStringLiteral("error"), title}, {QStringLiteral("msg"), message}},
                                      type);
}
