/*
 * Turns node, update and miner-account changes into desktop notifications: `watch` and
 * `watchMiner` connect the app-wide signals to `nodeState`, `newVersion` and `polledAccount`, and
 * a 15-second timer calls `check`. `_offlineSince` keeps when a running node went offline; the
 * offline notice comes once that has lasted `offlineNoticeAfterMs`, and `_offlineNotified` then
 * allows one back-online notice. Every event passes through `notify`, which checks the enabled
 * setting and a per-event repeat gap before handing title and body to the sink.
 */
#include "services/NodeNotifier.h"

#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "services/AppInfoManager.h"
#include "services/DesktopSettings.h"

#include <QCoreApplication>

NodeNotifier::NodeNotifier(Sink sink, Clock clock, QObject *parent)
    : QObject(parent), _sink(std::move(sink)), _clock(std::move(clock)),
      _enabled(&DesktopSettings::notificationsOn) {
    // The timer does not run until `watch()` starts it.
    _timer.setInterval(checkPeriodMs);
    connect(&_timer, &QTimer::timeout, this, &NodeNotifier::check);
}

void NodeNotifier::watch() {
    NodeState &global = NodeState::instance();
    const auto onState = [this] {
        const NodeState &state = NodeState::instance();
        nodeState(state.running(), state.online());
    };
    connect(&global, &NodeState::runningChanged, this, onState);
    connect(&global, &NodeState::onlineChanged, this, onState);
    AppInfoManager &updates = AppInfoManager::instance();
    connect(&updates, &AppInfoManager::changed, this, [this] {
        const AppInfoManager &info = AppInfoManager::instance();
        if (info.hasNewVersion())
            newVersion(info.newVersion());
    });
    // Reads the current state at once, so a node that is already offline when watching begins
    // starts its offline count now rather than at the next change.
    nodeState(global.running(), global.online());
    _timer.start();
}

void NodeNotifier::watchMiner(MinerBridge *miner) {
    if (miner == nullptr || miner == _miner)
        return;
    // Drops every connection from the previous miner to this object, so only one poller feeds
    // `polledAccount`.
    if (_miner)
        disconnect(_miner, nullptr, this, nullptr);
    _miner = miner;
    connect(miner, &MinerBridge::pollFinished, this, [this] {
        if (_miner)
            polledAccount(_miner->minerInfo.account);
    });
}

void NodeNotifier::nodeState(bool running, bool online) {
    if (!running) {
        // The member stopped earning: an outage ends here without a "back online".
        _offlineSince = {};
        _offlineNotified = false;
        return;
    }
    if (!online) {
        // Keeps the first offline moment: repeated offline reports during the same outage do not
        // restart the five-minute count.
        if (!_offlineSince.isValid())
            _offlineSince = _clock();
        check();
        return;
    }
    _offlineSince = {};
    // Back online is told only after an offline notice was shown, so a three-minute outage ends
    // silently.
    if (_offlineNotified) {
        _offlineNotified = false;
        notify(BackOnline);
    }
}

void NodeNotifier::check() {
    if (!_offlineSince.isValid() || _offlineNotified)
        return;
    if (_offlineSince.msecsTo(_clock()) < offlineNoticeAfterMs)
        return;
    // A notice held back by the setting or the repeat gap leaves `_offlineNotified` false, so the
    // timer tries again every 15 seconds.
    _offlineNotified = notify(WentOffline);
}

void NodeNotifier::newVersion(const QString &version) {
    if (version.isEmpty() || version == _versionShown)
        return;
    if (_windowSeen && _windowSeen())
        return;
    // The version is remembered only when its notice was shown, so a withheld one can still be
    // shown on a later change.
    if (notify(NewVersion, version))
        _versionShown = version;
}

void NodeNotifier::polledAccount(const QString &account) {
    // The first poll only records the account that was already bound.
    if (!_accountSeen) {
        _accountSeen = true;
        _account = account;
        return;
    }
    // An account cleared to empty is not a binding; a change from one non-empty account to another
    // is.
    const bool bound = !account.isEmpty() && account != _account;
    _account = account;
    if (bound)
        notify(DeviceBound);
}

bool NodeNotifier::notify(Event event, const QString &detail) {
    if (_enabled && !_enabled())
        return false;
    const QDateTime now = _clock();
    const QDateTime last = _lastShown.value(event);
    // The gap is counted per event from the last notice actually shown: a WentOffline shown at t=0
    // is dropped at t=40 min and shown again at t=60 min.
    if (last.isValid() && last.msecsTo(now) < repeatGapMs)
        return false;
    _lastShown.insert(event, now);
    if (_sink)
        _sink(title(event), body(event, detail));
    emit notified(event);
    return true;
}

QString NodeNotifier::title(Event event) {
    switch (event) {
    case WentOffline:
        return QCoreApplication::translate("NodeNotifier", "notifyOfflineTitle");
    case BackOnline:
        return QCoreApplication::translate("NodeNotifier", "notifyOnlineTitle");
    case NewVersion:
        return QCoreApplication::translate("NodeNotifier", "notifyVersionTitle");
    case DeviceBound:
        return QCoreApplication::translate("NodeNotifier", "notifyBoundTitle");
    }
    return {};
}

QString NodeNotifier::body(Event event, const QString &detail) {
    switch (event) {
    case WentOffline:
        return QCoreApplication::translate("NodeNotifier", "notifyOfflineBody");
    case BackOnline:
        return QCoreApplication::translate("NodeNotifier", "notifyOnlineBody");
    case NewVersion:
        return QCoreApplication::translate("NodeNotifier", "notifyVersionBody").arg(detail);
    case DeviceBound:
        return QCoreApplication::translate("NodeNotifier", "notifyBoundBody");
    }
    return {};
}
