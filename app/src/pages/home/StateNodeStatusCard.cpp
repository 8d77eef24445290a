#include "pages/home/StateNodeStatusCard.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "core/AppInfo.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "pages/home/DialogDeviceInfoHelper.h"
#include "services/GlobalService.h"
#include "services/NodePress.h"

#include <QDebug>

StateNodeStatusCard::StateNodeStatusCard(QObject *parent) : QObject(parent), _bridge(&BridgeMgr::dBridge()) {
    NodeState &node = NodeState::instance();
    connect(&node, &NodeState::runningChanged, this, &StateNodeStatusCard::displayStateChanged);
    connect(&node, &NodeState::onlineChanged, this, &StateNodeStatusCard::displayStateChanged);
    // Every look at the node (also one that changed nothing) may bring the node id.
    connect(&node, &NodeState::applied, this, &StateNodeStatusCard::onEdgeState);
    connect(&GlobalService::instance(), &GlobalService::nodeIdChanged, this,
            &StateNodeStatusCard::nodeIdChanged);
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
    return NodeState::instance().running();
}

bool StateNodeStatusCard::online() const {
    return NodeState::instance().online();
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
    // A second press on this card while its action runs is ignored; a press while another action
    // on the node runs (the tray's, a pane's) is refused by the node's life service, which says
    // why.
    if (_actionRunning)
        co_return;
    if (kind != Start && kind != Stop)
        co_return;
    co_await runAction(QPointer<StateNodeStatusCard>(this), kind);
}

QCoro::Task<> StateNodeStatusCard::runAction(QPointer<StateNodeStatusCard> self, ActionKind kind) {
    self->setActionRunning(true);
    // The same verified start and stop as the tray's menu and the resume at launch.
    co_await NodePress::run(kind == Start ? NodePress::Start : NodePress::Stop);
    if (self)
        self->setActionRunning(false);
}

void StateNodeStatusCard::onEdgeState() {
    if (!(_bridge->nodeState().running() && _bridge->nodeState().online()))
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
        qDebug().noquote() << "node state: configuration not reloaded:" << error.what();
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
