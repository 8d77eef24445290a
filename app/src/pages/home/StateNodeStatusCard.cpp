#include "pages/home/StateNodeStatusCard.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "core/AppInfo.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "pages/home/DialogDeviceInfoHelper.h"
#include "services/GlobalService.h"
#include "services/NodeAction.h"

#include <QDebug>

StateNodeStatusCard::StateNodeStatusCard(QObject *parent)
    : QObject(parent), _bridge(&BridgeMgr::dBridge()),
      _edgeListener(QStringLiteral("edgeState"), listenerId, [this] { onEdgeState(); }) {
    GlobalService &global = GlobalService::instance();
    connect(&global, &GlobalService::runningChanged, this, &StateNodeStatusCard::displayStateChanged);
    connect(&global, &GlobalService::onlineChanged, this, &StateNodeStatusCard::displayStateChanged);
    connect(&global, &GlobalService::nodeIdChanged, this, &StateNodeStatusCard::nodeIdChanged);
    // When the dashboard is shown again the new card registers before the old one is gone; the
    // old one then leaves the new one's listener alone.
    _edgeListener.listen(_bridge);
}

StateNodeStatusCard::~StateNodeStatusCard() {}

void StateNodeStatusCard::componentComplete() {
    // The node may already be online when the card is built (the dashboard shown again).
    onEdgeState();
}

int StateNodeStatusCard::displayState() const {
    if (!running())
        return Stopped;
    return online() ? Normal : Reconnecting;
}

bool StateNodeStatusCard::running() const {
    return GlobalService::instance().running();
}

bool StateNodeStatusCard::online() const {
    return GlobalService::instance().online();
}

QString StateNodeStatusCard::nodeId() const {
    return GlobalService::instance().nodeId();
}

QString StateNodeStatusCard::nodeInfoUrl() const {
    const QString id = nodeId();
    if (id.isEmpty() || !_bridge->hasCfgs())
        return {};
    return _bridge->cfgs().nodeInfoURL() + id;
}

QString StateNodeStatusCard::version() const {
    const QString version = BridgeMgr::appVersion();
    return version.isEmpty() ? AppInfo::version() : version;
}

void StateNodeStatusCard::showDeviceStatus() {
    DialogDeviceInfoHelper::instance()->showDeviceStatus(this);
}

void StateNodeStatusCard::setActionRunning(bool flag) {
    if (_actionRunning == flag)
        return;
    _actionRunning = flag;
    emit actionRunningChanged();
}

void StateNodeStatusCard::_onAction(ActionKind kind) {
    detach(onActionTask(kind), this, "node action");
}

QCoro::Task<> StateNodeStatusCard::onActionTask(ActionKind kind) {
    // One action at a time, here and app-wide (a start under way elsewhere also counts).
    if (_actionRunning || GlobalService::instance().loadingWaiting())
        co_return;
    if (kind != Start && kind != Stop)
        co_return;
    co_await runAction(QPointer<StateNodeStatusCard>(this), kind);
}

QCoro::Task<> StateNodeStatusCard::runAction(QPointer<StateNodeStatusCard> self, ActionKind kind) {
    self->setActionRunning(true);
    // The same verified start and stop as the tray's menu and the resume at launch.
    co_await NodeAction::run(kind == Start ? NodeAction::Start : NodeAction::Stop);
    if (self)
        self->setActionRunning(false);
}

void StateNodeStatusCard::onEdgeState() {
    if (!(_bridge->running && _bridge->online))
        return;
    if (!_bridge->hasCfgs() || _bridge->cfgs().id().isEmpty()) {
        detach(learnNodeId(QPointer<StateNodeStatusCard>(this)), this, QStringLiteral("node id"));
        return;
    }
    GlobalService::instance().upDatanodeId(_bridge->cfgs().id());
}

QCoro::Task<> StateNodeStatusCard::learnNodeId(QPointer<StateNodeStatusCard> self) {
    // States come every 5 seconds; one reload at a time is enough.
    if (self->_learning)
        co_return;
    self->_learning = true;
    DaemonBridge *bridge = self->_bridge;
    try {
        co_await bridge->loadDaemonConfig();
    } catch (const std::exception &error) {
        qDebug().noquote() << "edgeState: configuration not reloaded:" << error.what();
    }
    if (!self)
        co_return;
    self->_learning = false;
    if (!bridge->hasCfgs())
        co_return;
    DaemonCfgs &cfgs = bridge->cfgs();
    const QString id = cfgs.id();
    if (MinerBridge *miner = ServiceRegistry::find<MinerBridge>()) {
        miner->setNodeInfo(id, cfgs.areaID(), cfgs.token());
        detach(miner->pullInfo(), miner, QStringLiteral("node info poll"));
    }
    emit self->nodeIdChanged();
    GlobalService::instance().upDatanodeId(id);
}
