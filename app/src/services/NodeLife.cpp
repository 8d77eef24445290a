/*
 * Serializes the node's start, stop, restart and settings-apply actions into turns, so that one
 * runs at a time. Each public action wraps its work in an Action and hands it to _inTurn. _inTurn
 * takes a turn with _takeTurn, runs the action and ends the turn with _endTurn. A member press is
 * refused with a toast while anything is active or queued. Other actors take a ticket from
 * _nextTurn and wait on NodeTurnGate objects until _serving reaches it. stopForExit sets _ending,
 * so that queued actors are refused while the final stop runs.
 */
#include "services/NodeLife.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "core/ServiceRegistry.h"
#include "kit/CustomToast.h"
#include "kit/Indicators.h"
#include "kit/KitClock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDebug>
#include <QMetaObject>

#include <exception>

namespace {

QString text(const char *key) {
    return QCoreApplication::translate("NodeLife", key);
}

// The bridge's start or stop; an exception becomes the outcome's reason.
struct RunAttempt {
    DaemonRunResult result;
    QString failure;
};

// Shows the waiting indicator for the length of a scope, when there is a text to show.
class WaitingShown {
public:
    // An empty text shows nothing, as with the stop that stopForExit runs.
    explicit WaitingShown(const QString &text) : _shown(!text.isEmpty()) {
        if (_shown)
            Indicators::instance()->showWaiting(text);
    }
    ~WaitingShown() {
        // The indicator always closes, so that the window is never left covered.
        if (_shown)
            Indicators::instance()->closesWaiting();
    }
    WaitingShown(const WaitingShown &) = delete;
    WaitingShown &operator=(const WaitingShown &) = delete;

private:
    bool _shown;
};

} // namespace

NodeLife::NodeLife(QObject *parent) : QObject(parent) {}

NodeLife::~NodeLife() = default;

NodeLife &NodeLife::instance() {
    return ServiceRegistry::instance<NodeLife>();
}

DaemonBridge &NodeLife::_bridge() const {
    return BridgeMgr::dBridge();
}

QString NodeLife::underWay() const {
    if (_ending)
        return text("nodeBusyEnding");
    switch (_activity) {
    case NodeState::Starting:
        return text("nodeBusyStarting");
    case NodeState::Stopping:
        return text("nodeBusyStopping");
    case NodeState::Restarting:
        return text("nodeBusyRestarting");
    case NodeState::Applying:
        return text("nodeBusyApplying");
    case NodeState::Idle:
        break;
    }
    // Between two queued actions: the next one is about to run.
    return _active || _serving != _nextTurn ? text("nodeBusy") : QString();
}

NodeOutcome NodeLife::_refusal() const {
    NodeOutcome outcome;
    outcome.kind = NodeOutcome::Refused;
    outcome.why = underWay();
    return outcome;
}

void NodeLife::_setActivity(NodeState::Activity activity) {
    _activity = activity;
    _bridge().nodeState().setActivity(activity);
}

void NodeLife::_openGates() {
    // The waits resume from the event loop, one look each.
    const QList<QPointer<NodeTurnGate>> gates = std::exchange(_gates, {});
    for (const QPointer<NodeTurnGate> &gate : gates)
        if (gate)
            QMetaObject::invokeMethod(gate.data(), &NodeTurnGate::opened, Qt::QueuedConnection);
}

QCoro::Task<bool> NodeLife::_takeTurn(NodeActor actor, NodeOutcome *refusal) {
    if (actor == NodeActor::Member) {
        // Refused at once while anything runs or waits, and the member is told why.
        if (_ending || _active || _serving != _nextTurn) {
            *refusal = _refusal();
            qDebug().noquote() << "node: a press was refused:" << refusal->why;
            CustomToast::instance()->showToast(refusal->why);
            co_return false;
        }
        _active = true;
        co_return true;
    }
    // With _serving and _nextTurn both at 3, this caller takes turn 3 and _nextTurn becomes 4. It
    // runs once _active is false and _serving is 3, then sets _serving to 4 for the next ticket.
    const quint64 turn = _nextTurn++;
    // Every wake re-checks the condition, and a still-blocked waiter adds a new gate; _ending ends
    // the wait.
    while (!_ending && (_active || _serving != turn)) {
        auto *gate = new NodeTurnGate(this);
        _gates.append(gate);
        co_await qCoro(gate, &NodeTurnGate::opened);
        gate->deleteLater();
    }
    if (_ending) {
        *refusal = _refusal();
        co_return false;
    }
    _serving = turn + 1;
    _active = true;
    co_return true;
}

void NodeLife::_endTurn() {
    _active = false;
    // Idle is published before the gates open, so the next waiter starts from an idle NodeState.
    _setActivity(NodeState::Idle);
    _openGates();
}

QCoro::Task<NodeOutcome> NodeLife::start(NodeActor actor, QString waitingText) {
    const Action action = [this, waitingText] { return _runStart(waitingText); };
    co_return co_await _inTurn(actor, action);
}

QCoro::Task<NodeOutcome> NodeLife::stop(NodeActor actor, QString waitingText) {
    const Action action = [this, waitingText] { return _runStop(waitingText, true); };
    co_return co_await _inTurn(actor, action);
}

QCoro::Task<NodeOutcome> NodeLife::restart(NodeActor actor, QString waitingText) {
    const Action action = [this, waitingText] { return _runRestart(waitingText); };
    co_return co_await _inTurn(actor, action);
}

QCoro::Task<NodeOutcome> NodeLife::apply(NodeActor actor, Change change, Then then, QString waitingText) {
    const Action action = [this, change, then, waitingText] { return _runApply(change, then, waitingText); };
    co_return co_await _inTurn(actor, action);
}

QCoro::Task<NodeOutcome> NodeLife::_inTurn(NodeActor actor, Action action) {
    NodeOutcome refusal;
    if (!co_await _takeTurn(actor, &refusal))
        co_return refusal;
    NodeOutcome outcome;
    try {
        // An exception becomes the outcome's reason with the default kind, and the turn still ends
        // below.
        outcome = co_await action();
    } catch (const std::exception &error) {
        outcome.why = QString::fromUtf8(error.what());
    }
    _endTurn();
    co_return outcome;
}

QCoro::Task<NodeOutcome> NodeLife::_runRestart(QString waitingText) {
    _setActivity(NodeState::Restarting);
    const WaitingShown shown(waitingText);
    co_return co_await _restartRounds(&_bridge());
}

QCoro::Task<NodeOutcome> NodeLife::_runApply(Change change, Then then, QString waitingText) {
    _setActivity(NodeState::Applying);
    bool changed = true;
    // Without a Change function the settings count as changed.
    if (change)
        changed = co_await change();
    if (changed)
        co_return co_await _bringUp(then, waitingText);
    NodeOutcome outcome;
    // When nothing changed, the node is not brought up again.
    outcome.changed = false;
    co_return outcome;
}

QCoro::Task<NodeOutcome> NodeLife::stopForExit() {
    // _ending is set before the gates open, so every queued waiter wakes, sees it and is refused.
    _ending = true;
    _openGates();
    // Only the action under way ends first; everything that waited is refused.
    while (_active) {
        auto *gate = new NodeTurnGate(this);
        _gates.append(gate);
        co_await qCoro(gate, &NodeTurnGate::opened);
        gate->deleteLater();
    }
    // The exit stop claims the turn without a ticket, and lookFirst is false so the stop is sent
    // even when the state reads stopped.
    _active = true;
    NodeOutcome outcome;
    try {
        outcome = co_await _runStop(QString(), false);
    } catch (const std::exception &error) {
        outcome.why = QString::fromUtf8(error.what());
    }
    _endTurn();
    co_return outcome;
}

QCoro::Task<NodeOutcome> NodeLife::_runStart(QString waitingText) {
    DaemonBridge &bridge = _bridge();
    NodeOutcome outcome;
    if (bridge.nodeState().running()) {
        outcome.kind = NodeOutcome::AlreadyThere;
        co_return outcome;
    }
    _setActivity(NodeState::Starting);
    const WaitingShown shown(waitingText);
    outcome.result = co_await bridge.startDaemon();
    outcome.kind = outcome.result.verified ? NodeOutcome::Done : NodeOutcome::Failed;
    co_return outcome;
}

QCoro::Task<NodeOutcome> NodeLife::_runStop(QString waitingText, bool lookFirst) {
    DaemonBridge &bridge = _bridge();
    NodeOutcome outcome;
    // AlreadyThere only when the state is neither running nor online.
    if (lookFirst && !bridge.nodeState().running() && !bridge.nodeState().online()) {
        outcome.kind = NodeOutcome::AlreadyThere;
        co_return outcome;
    }
    _setActivity(NodeState::Stopping);
    const WaitingShown shown(waitingText);
    outcome.result = co_await bridge.stopDaemon();
    outcome.kind = outcome.result.verified ? NodeOutcome::Done : NodeOutcome::Failed;
    co_return outcome;
}

QCoro::Task<NodeOutcome> NodeLife::_restartRounds(DaemonBridge *bridge) {
    NodeOutcome outcome;
    // Per round: an unreadable state or a stopped node ends with the default outcome, and running
    // with online gives Done. Running but offline restarts the node and pauses restartPauseMs.
    // After restartRounds rounds without success the default outcome is returned.
    for (int round = 0; round < restartRounds; ++round) {
        // A state that cannot be read ends the rounds (the node did not come back).
        EngineReply reply;
        try {
            reply = EngineReply::decode(co_await bridge->daemonState());
        } catch (const std::exception &error) {
            qDebug().noquote() << "daemonState:" << error.what();
        }
        if (!reply.ok())
            co_return outcome;
        const NodeState &state = bridge->nodeState();
        if (state.running() && state.online()) {
            outcome.kind = NodeOutcome::Done;
            co_return outcome;
        }
        if (!state.running())
            co_return outcome;
        try {
            co_await bridge->restart();
        } catch (const std::exception &error) {
            qDebug().noquote() << "restart:" << error.what();
        }
        co_await KitClock::sleep(restartPauseMs);
    }
    co_return outcome;
}

QCoro::Task<NodeOutcome> NodeLife::_bringUp(Then then, QString waitingText) {
    DaemonBridge &bridge = _bridge();
    _setActivity(NodeState::Restarting);
    const WaitingShown shown(waitingText);
    // Then::Restart goes straight into the rounds; otherwise a node already up is checked again,
    // and one that is not up is started.
    if (then == Then::Restart)
        co_return co_await _restartRounds(&bridge);
    if (bridge.nodeState().running() && bridge.nodeState().online()) {
        NodeOutcome outcome = co_await _restartRounds(&bridge);
        // The node settles before the member is told it is back.
        if (outcome.kind == NodeOutcome::Done)
            co_await KitClock::sleep(restartPauseMs);
        co_return outcome;
    }
    NodeOutcome outcome;
    outcome.result = co_await bridge.startDaemon();
    const NodeState &state = bridge.nodeState();
    // Done is judged by the state after the start, not by result.verified.
    outcome.kind = state.running() && state.online() ? NodeOutcome::Done : NodeOutcome::Failed;
    co_return outcome;
}
