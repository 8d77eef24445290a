#pragma once

#include "bridge/NodeState.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DaemonBridge;

// The logic of the dashboard's node card: what the card shows for the node's state (from the
// node state), the start/stop action with its waiting indicator and its error sheets, and the
// handler of each applied state that learns the node id and points the node-info poller at it.
// A press while the card's own action runs is ignored; one while another action on the node runs
// is refused by the node's life service.
class StateNodeStatusCard : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // 0 stopped, 1 reconnecting, 2 normal.
    Q_PROPERTY(int displayState READ displayState NOTIFY displayStateChanged)
    Q_PROPERTY(bool running READ running NOTIFY displayStateChanged)
    Q_PROPERTY(bool online READ online NOTIFY displayStateChanged)
    Q_PROPERTY(bool actionRunning READ actionRunning NOTIFY actionRunningChanged)
    Q_PROPERTY(QString nodeId READ nodeId NOTIFY nodeIdChanged)
    Q_PROPERTY(QString nodeInfoUrl READ nodeInfoUrl NOTIFY nodeIdChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    enum DisplayState { Stopped = 0, Reconnecting = 1, Normal = 2 };
    Q_ENUM(DisplayState)
    enum ActionKind { Start = 0, Stop = 1 };
    Q_ENUM(ActionKind)

    static inline const QString ipLimitText = NodeState::ipLimitText;

    explicit StateNodeStatusCard(QObject *parent = nullptr);
    ~StateNodeStatusCard() override;

    void classBegin() override {}
    void componentComplete() override;

    int displayState() const;
    bool running() const;
    bool online() const;
    bool actionRunning() const { return _actionRunning; }
    QString nodeId() const;
    // Network.NodeInfoURL followed by the node id ("" while there is none).
    QString nodeInfoUrl() const;
    QString version() const;

    // Start or Stop.
    Q_INVOKABLE void _onAction(StateNodeStatusCard::ActionKind kind);
    // Opens the device-status sheet.
    Q_INVOKABLE void showDeviceStatus();

    // The action's task, for callers that wait for its end (tests).
    QCoro::Task<> onActionTask(ActionKind kind);
    // One state the bridge applied: learns the node id once the node is online.
    void onEdgeState();

signals:
    void displayStateChanged();
    void actionRunningChanged();
    void nodeIdChanged();

private:
    static QCoro::Task<> runAction(QPointer<StateNodeStatusCard> self, ActionKind kind);
    static QCoro::Task<> learnNodeId(QPointer<StateNodeStatusCard> self);
    void setActionRunning(bool flag);

    DaemonBridge *_bridge = nullptr;
    bool _actionRunning = false;
    bool _learning = false;
};
