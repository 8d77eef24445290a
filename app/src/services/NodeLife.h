#pragma once

#include "bridge/DaemonRunResult.h"
#include "bridge/NodeState.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DaemonBridge;

// Who asks for an action on the node's life. A member's press (the window, the tray) is refused
// at once while another action runs; the command line and the client's own actors (the resume
// at launch, a migration, the access-point auto switch) wait their turn.
enum class NodeActor { Member, Queued };

// What became of one request.
struct NodeOutcome {
    enum Kind {
        Done,         // the node reached the asked state, verified
        AlreadyThere, // it was there already; nothing was asked of the engine
        Refused,      // not carried out: another action was under way, or the program is ending
        Failed,       // carried out, and the node did not reach the state (or the change failed)
    };
    Kind kind = Failed;
    // The engine's last reply to the start or stop, when one was sent (a failed one too).
    DaemonRunResult result;
    // Refused: what is under way, in the member's language. Failed: the bridge's own failure
    // (an exception's text), empty when the engine answered.
    QString why;
    // apply: false when the change itself did not take (and nothing was restarted).
    bool changed = true;

    bool reached() const { return kind == Done || kind == AlreadyThere; }
};

// Opened once, when a request waiting for its turn should look again (one object per wait: a
// signal that could come twice while a wait is armed would resume it twice).
class NodeTurnGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void opened();
};

// The one path for the node's life: start, stop, restart, and applying a configuration change
// followed by a restart. Every actor goes through it and shows only its progress and outcome.
//
// One action at a time, by this rule:
// - A member's press (NodeActor::Member) while an action runs, or while others wait for theirs,
//   is refused at once (Refused) and a short toast names what is under way.
// - Every other request (NodeActor::Queued) waits for the actions before it, in the order they
//   arrived, and then looks at the node afresh: a start for a node that already runs answers
//   AlreadyThere, so a start queued behind a stop starts the node again once it has stopped.
// - Once the program is ending (`stopForExit`), every request is refused, those waiting too; the
//   exit's stop waits only for the action under way.
// The node state's `activity` says which action runs (Idle when none); `waitingText`, when given,
// is shown on the waiting indicator over the window while the action itself runs.
class NodeLife : public QObject {
    Q_OBJECT
public:
    // What follows a configuration change.
    enum class Then {
        // The restart rounds for a running node; a stopped node is left stopped (Failed).
        Restart,
        // The restart rounds for a node that runs and is online, then the settling pause; any
        // other node is started. Done when it runs and is online afterwards.
        RestartOrStart,
    };
    // The change itself (writing the configuration): true when it took, false stops there.
    using Change = std::function<QCoro::Task<bool>()>;

    explicit NodeLife(QObject *parent = nullptr);
    ~NodeLife() override;

    // The run's service, registered on first use.
    static NodeLife &instance();

    // The bridge's start (3 attempts, then the state verified in 3 rounds).
    QCoro::Task<NodeOutcome> start(NodeActor actor, QString waitingText = {});
    // The bridge's stop (5 attempts, then the state verified in 5 rounds).
    QCoro::Task<NodeOutcome> stop(NodeActor actor, QString waitingText = {});
    // Up to `restartRounds` rounds, `restartPauseMs` apart: a node that runs offline is restarted
    // by the engine; Done once it runs and is online, Failed when it does not run.
    QCoro::Task<NodeOutcome> restart(NodeActor actor, QString waitingText = {});
    // Runs `change`, then what `then` says. `waitingText` shows from the restart on.
    QCoro::Task<NodeOutcome> apply(NodeActor actor, Change change, Then then, QString waitingText = {});
    // The exit path's stop: later and waiting requests are refused, the action under way ends
    // first. Whatever it answers, the program goes on ending.
    QCoro::Task<NodeOutcome> stopForExit();

    // What is under way, as the member is told (empty when nothing is).
    QString underWay() const;
    bool ending() const { return _ending; }

    // Pause between restart rounds and after a restart brought the node back (2 s).
    static constexpr int restartRounds = 5;
    static constexpr int restartPauseMs = 2000;

private:
    // One action on the node, carried out once it has the turn.
    using Action = std::function<QCoro::Task<NodeOutcome>()>;
    // Takes the turn (or answers the refusal), carries `action` out and gives the turn back; a
    // failure of the bridge becomes a Failed outcome with its text.
    QCoro::Task<NodeOutcome> _inTurn(NodeActor actor, Action action);
    QCoro::Task<NodeOutcome> _runRestart(QString waitingText);
    QCoro::Task<NodeOutcome> _runApply(Change change, Then then, QString waitingText);
    // Waits for (or is refused) the turn; true when the caller now holds it.
    QCoro::Task<bool> _takeTurn(NodeActor actor, NodeOutcome *refusal);
    void _endTurn();
    void _openGates();
    NodeOutcome _refusal() const;
    QCoro::Task<NodeOutcome> _runStart(QString waitingText);
    // `lookFirst`: a node the state shows stopped is not asked (the exit asks all the same).
    QCoro::Task<NodeOutcome> _runStop(QString waitingText, bool lookFirst);
    QCoro::Task<NodeOutcome> _restartRounds(DaemonBridge *bridge);
    QCoro::Task<NodeOutcome> _bringUp(Then then, QString waitingText);
    void _setActivity(NodeState::Activity activity);
    DaemonBridge &_bridge() const;

    bool _active = false;
    bool _ending = false;
    NodeState::Activity _activity = NodeState::Idle;
    // Turns of the queued requests: the next to hand out and the next to be served.
    quint64 _nextTurn = 0;
    quint64 _serving = 0;
    QList<QPointer<NodeTurnGate>> _gates;
};
