/*
 * Runs the about pane's version checks. start() runs one check and starts the timer, and each tick
 * runs another until the count is spent. Each answered check emits checked() and updates
 * hasNewVersion only when the answer differs.
 */
#include "pages/setting/SettingAboutState.h"

#include "core/Detach.h"
#include "services/AppInfoManager.h"

#include <QPointer>

SettingAboutState::SettingAboutState(QObject *parent) : QObject(parent) {
    _timer.setInterval(10000);
    connect(&_timer, &QTimer::timeout, this, &SettingAboutState::onTick);
}

void SettingAboutState::setInterval(int ms) {
    if (ms <= 0 || ms == _timer.interval())
        return;
    _timer.setInterval(ms);
    emit intervalChanged();
}

void SettingAboutState::start() {
    if (_timer.isActive())
        return;
    _timer.start();
    detach(_getAppInfo(), this, QStringLiteral("about: version check"));
}

void SettingAboutState::onTick() {
    // Ticks at counts 0 to 9 each run a check, which makes 11 with start()'s. The tick at count 10
    // stops the timer.
    if (_checkCount > laterChecks - 1)
        _timer.stop();
    else
        detach(_getAppInfo(), this, QStringLiteral("about: version check"));
    ++_checkCount;
    emit checkCountChanged();
}

QCoro::Task<> SettingAboutState::_getAppInfo() {
    const QPointer<SettingAboutState> self(this);
    const bool answered = co_await AppInfoManager::instance().getNewVer();
    // With no answer or a destroyed pane, the check ends without emitting checked().
    if (!self || !answered)
        co_return;
    emit checked();
    const bool newer = AppInfoManager::instance().hasNewVersion();
    if (newer != _hasNewVersion) {
        _hasNewVersion = newer;
        emit hasNewVersionChanged();
    }
}
