/*
 * Measures the access points, publishes them for the views, and may move the node to a faster one.
 * fetchLatencyData runs _fetch, which asks the bridge for the list, sorts it fastest first, and
 * stores both the list and the configured point's latency before calling upDataAuto. Automatic
 * choice may be on while the node is not both running and online. A slow current point then leads
 * handleAutoSwitch to the fastest one. switchLocator hands the write to NodeLife, which runs
 * _writeLocator and onChange and then restarts the node. Views read the state after each updated
 * signal.
 */
#include "pages/home/locators/LatencyDataProvider.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/DaemonCfgs.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "http/HTTPService.h"
#include "kit/KitClock.h"
#include "pages/home/locators/DialogLatencySelectHelper.h"
#include "platform/ConnectivityUtils.h"
#include "store/PreferencesHelper.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

const QColor LatencyDataProvider::green{0x4C, 0xAF, 0x50};
const QColor LatencyDataProvider::yellow{0xFF, 0xEB, 0x3B};
const QColor LatencyDataProvider::red{0xF4, 0x43, 0x36};

namespace {

// The change's result when the provider is gone before NodeLife runs it: false, where
// _writeLocator returns true after writing.
QCoro::Task<bool> unchanged() {
    co_return false;
}

// Empty unless setNetworkCheck installed a check; networkAvailable then falls back to
// ConnectivityUtils.
LatencyDataProvider::NetworkCheck &networkCheck() {
    static LatencyDataProvider::NetworkCheck check;
    return check;
}

QCoro::Task<bool> networkAvailable() {
    if (networkCheck())
        co_return co_await networkCheck()();
    co_return co_await ConnectivityUtils::isNetworkAvailable();
}

// The list as the views read it: {"locator", "timeout"} for each access point.
QVariantList viewList(const QList<LocatorLatency> &locators) {
    QVariantList out;
    out.reserve(locators.size());
    for (const LocatorLatency &entry : locators)
        out.push_back(QVariantMap{{QStringLiteral("locator"), entry.locator},
                                  {QStringLiteral("timeout"), entry.timeout}});
    return out;
}

} // namespace

// Both limits are inclusive: a time equal to greenLimit is green, and one just above it is yellow.
QColor LatencyDataProvider::latencyColor(qint64 ms) {
    if (ms <= greenLimit)
        return green;
    if (ms <= yellowLimit)
        return yellow;
    return red;
}

LatencyDataProvider::LatencyDataProvider(DaemonBridge *bridge, QObject *parent)
    : QObject(parent), _bridge(bridge != nullptr ? bridge : &BridgeMgr::dBridge()) {}

LatencyDataProvider *LatencyDataProvider::shared() {
    return ServiceRegistry::find<LatencyDataProvider>();
}

QCoro::Task<> LatencyDataProvider::fetchShared() {
    if (LatencyDataProvider *provider = shared())
        co_await provider->fetchLatencyData();
}

void LatencyDataProvider::setNetworkCheck(NetworkCheck check) {
    networkCheck() = std::move(check);
}

bool LatencyDataProvider::autoSelect() {
    // Automatic choice counts as on until the preference has been saved.
    return PreferencesHelper::getBool(autoKey).value_or(true);
}

QString LatencyDataProvider::currentLocatorURL() const {
    return _bridge->hasCfgs() ? _bridge->cfgs().locatorURL() : QString();
}

QCoro::Task<> LatencyDataProvider::fetchLatencyData() {
    // Errors from _fetch, including a list error, are logged here and never reach the caller.
    try {
        co_await _fetch();
    } catch (const std::exception &e) {
        qDebug().noquote() << "fetchLatencyData:error:" << e.what();
    }
}

QCoro::Task<> LatencyDataProvider::_fetch() {
    // The provider may be destroyed while the request is out. The bridge is copied before the
    // request, and self is checked after it.
    QPointer<LatencyDataProvider> self(this);
    DaemonBridge *bridge = _bridge;
    LocatorsResult result = co_await bridge->checkLocators(HTTPService::apiUrl() + locatorsPath);
    if (!self)
        co_return;
    qDebug().noquote() << tag << "checkLocators" << result.reply.text;
    if (!result.reply.ok()) {
        // Only the second failure in a row fills the exception map; a third or later failure
        // leaves it as it is. Any good reply resets the count. Example: fail, fail sets the map,
        // another fail keeps it, and an ok reply resets the count to 0.
        if (++_failureCount == 2)
            _handleException(result.reply.code, result.reply.msg);
        co_return;
    }
    _failureCount = 0;
    // The count is already reset, so a list error thrown here does not count as a failed reply.
    if (!result.listError.isEmpty())
        throw std::runtime_error(result.listError.toStdString());
    // Stable, so points with equal latency keep the server's order. handleAutoSwitch takes the
    // first entry as the fastest.
    std::stable_sort(result.locators.begin(), result.locators.end(),
                     [](const LocatorLatency &a, const LocatorLatency &b) { return a.timeout < b.timeout; });
    upDataDataList(viewList(result.locators));
    const QString configured = currentLocatorURL();
    qDebug().noquote() << tag << "configured" << configured;
    const auto found =
        std::find_if(result.locators.cbegin(), result.locators.cend(),
                     [&configured](const LocatorLatency &e) { return e.locator == configured; });
    if (found == result.locators.cend())
        co_return; // the pill keeps what it showed; no switch this time
    const qint64 time = found->timeout;
    // The current map is set before upDataAuto, which compares its time with greenLimit.
    upDataCurrentTimeMap(time, latencyColor(time), configured);
    co_await upDataAuto();
}

void LatencyDataProvider::upDataDataList(QVariantList list) {
    // A new list also clears the error shown after repeated failures.
    _exceptionMap.clear();
    _dataList = std::move(list);
    emit updated();
}

void LatencyDataProvider::upDataCurrentTimeMap(qint64 time, QColor color, QString locator) {
    _currentTimeMap = {{QStringLiteral("time"), time},
                       {QStringLiteral("color"), color},
                       {QStringLiteral("locator"), locator}};
    qDebug().noquote() << tag << "current" << time << locator;
    emit updated();
}

void LatencyDataProvider::_handleException(int code, QString msg) {
    _exceptionMap = {{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
}

QCoro::Task<> LatencyDataProvider::upDataAuto() {
    try {
        if (!autoSelect())
            co_return;
        QPointer<LatencyDataProvider> self(this);
        // The state is asked for again here, so a node that came online while the list was being
        // measured is not moved.
        const std::optional<QVariantMap> state = co_await daemonState();
        if (!self || !state)
            co_return;
        const bool online = state->value(QStringLiteral("online")).toBool();
        const bool running = state->value(QStringLiteral("running")).toBool();
        if (online && running)
            co_return; // a working node is never moved
        // A current time at or above greenLimit asks for a switch. A map without a time reads 0
        // and never does.
        if (_currentTimeMap.value(QStringLiteral("time"), 0).toLongLong() >= greenLimit)
            co_await handleAutoSwitch();
    } catch (const std::exception &e) {
        qDebug().noquote() << "upDataAuto error: " << e.what();
    }
}

QCoro::Task<> LatencyDataProvider::handleAutoSwitch() {
    if (_dataList.isEmpty())
        co_return;
    const QVariantMap fastest = _dataList.first().toMap();
    const QString locator = fastest.value(QStringLiteral("locator")).toString();
    const qint64 time = fastest.value(QStringLiteral("timeout")).toLongLong();
    qDebug().noquote() << tag << "fastest" << time << locator;
    // No switch when the fastest point is already the current one.
    if (locator == _currentTimeMap.value(QStringLiteral("locator")).toString())
        co_return;
    if (time > yellowLimit)
        co_return; // the fastest one is itself red
    const QColor color = latencyColor(time);
    // The pill shows the candidate before the network check and before the switch.
    upDataCurrentTimeMap(time, color, locator);
    QPointer<LatencyDataProvider> self(this);
    const bool network = co_await networkAvailable();
    qDebug().noquote() << tag << "network" << network;
    if (!self || !network)
        co_return; // the next measurement shows the configured one again
    // The automatic switch waits its turn behind any action on the node under way.
    co_await switchLocator(NodeActor::Queued, time, color, locator, true);
}

QCoro::Task<> LatencyDataProvider::onChange(qint64 time, QColor color, QString locator, bool autoSel) {
    QPointer<LatencyDataProvider> self(this);
    // An empty locator writes nothing, but the automatic-choice preference is still saved.
    if (!locator.isEmpty()) {
        DaemonBridge *bridge = _bridge;
        // The new point is written to the daemon's configuration first. The reload runs detached
        // and is not waited for, and the pill is updated only while the provider still exists.
        bridge->cfgs().setLocatorURL(locator);
        co_await bridge->writeDaemonCfgs();
        detach(bridge->loadDaemonConfig(), nullptr, QStringLiteral("reload of the node configuration"));
        if (self)
            upDataCurrentTimeMap(time, color, locator);
    }
    co_await PreferencesHelper::setBool(autoKey, autoSel);
}

QCoro::Task<NodeOutcome> LatencyDataProvider::switchLocator(NodeActor actor, qint64 time, QColor color,
                                                            QString locator, bool autoSel) {
    QPointer<LatencyDataProvider> self(this);
    // The change captures values and a guarded pointer, because NodeLife may run it later, after
    // the provider is gone.
    NodeLife::Change change = [self, actor, time, color, locator, autoSel] {
        return self ? self->_writeLocator(actor, time, color, locator, autoSel) : unchanged();
    };
    co_return co_await NodeLife::instance().apply(actor, std::move(change), NodeLife::Then::Restart);
}

// Automatic switches leave any open dialog alone; only a member's choice closes the dialog and
// waits before the restart.
QCoro::Task<bool> LatencyDataProvider::_writeLocator(NodeActor actor, qint64 time, QColor color,
                                                     QString locator, bool autoSel) {
    co_await onChange(time, color, locator, autoSel);
    if (actor == NodeActor::Member) {
        // The dialog (and the member's choice with it) goes now; the node restarts a second later.
        DialogLatencySelectHelper::closeDialog();
        co_await KitClock::sleep(1000);
    }
    co_return true;
}

// Null when the daemon call throws or its reply is not ok. Otherwise it gives the bridge's node
// state as it stands after the call, as online and running.
QCoro::Task<std::optional<QVariantMap>> LatencyDataProvider::daemonState() {
    DaemonBridge *bridge = _bridge;
    try {
        if (!EngineReply::decode(co_await bridge->daemonState()).ok())
            co_return std::nullopt;
    } catch (const std::exception &e) {
        qDebug().noquote() << "daemonState:" << e.what();
        co_return std::nullopt;
    }
    const NodeState &state = bridge->nodeState();
    co_return QVariantMap{
        {QStringLiteral("online"), state.online()},
        {QStringLiteral("running"), state.running()},
    };
}
