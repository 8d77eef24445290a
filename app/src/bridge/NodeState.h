#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The node's state as the whole client sees it: whether the daemon runs and is online (the last
// "state" the bridge applied), which action on the node's life is under way, and the last reason
// the engine gave for not coming online (the IP limit). Read-only for its readers: the daemon
// bridge feeds running, online and the error, the node's life service (services/NodeLife) the
// activity. QML reads the run's object as the singleton NodeState; C++ through `instance()`.
class NodeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(Activity activity READ activity NOTIFY activityChanged)
    // True while an action on the node's life is under way (activity is not Idle).
    Q_PROPERTY(bool busy READ busy NOTIFY activityChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
public:
    enum Activity { Idle = 0, Starting, Stopping, Restarting, Applying };
    Q_ENUM(Activity)

    // The text the engine reports when too many nodes share the member's IP address.
    static inline const QString ipLimitText = QStringLiteral("The number of IPs exceeds the limit");

    explicit NodeState(QObject *parent = nullptr);
    ~NodeState() override;

    // The run's object (the one the run's daemon bridge feeds), registered on first use.
    static NodeState &instance();
    static NodeState *create(QQmlEngine *, QJSEngine *);

    bool running() const { return _running; }
    bool online() const { return _online; }
    Activity activity() const { return _activity; }
    bool busy() const { return _activity != Idle; }
    QString lastError() const { return _lastError; }
    // The engine reported the IP limit and the node is not online.
    bool ipLimited() const { return !_online && _lastError.contains(ipLimitText); }

    // One state the bridge applied. Properties notify only on change; `applied` follows every
    // state, changed or not (what reacts to each look at the node, like learning its id).
    void apply(bool running, bool online);
    void setActivity(Activity activity);
    // The member dismissed the IP-limit sheet (an empty text), or the engine gave a reason.
    Q_INVOKABLE void setLastError(const QString &text);

signals:
    void runningChanged();
    void onlineChanged();
    void activityChanged();
    void lastErrorChanged();
    void applied();

private:
    bool _running = false;
    bool _online = false;
    Activity _activity = Idle;
    QString _lastError;
};
