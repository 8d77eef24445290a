#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The app-wide observable state: the node id, the language flag and the housekeeping tick that
// drives the home page's periodic chores. Made once at start-up and registered for the run. (The
// node's own state, and whether an action on it is under way, is bridge/NodeState.)
class GlobalService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString nodeId READ nodeId NOTIFY nodeIdChanged)
    Q_PROPERTY(bool localeCh READ localeCh NOTIFY localeChChanged)
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
public:
    // No default constructor on purpose: views reach the run's instance through `create`, which
    // QML uses only for a type it cannot construct itself.
    explicit GlobalService(QObject *parent);
    ~GlobalService() override;

    // The run's instance, registered in the service registry on first use.
    static GlobalService &instance();
    static GlobalService *create(QQmlEngine *, QJSEngine *);

    QString nodeId() const { return _nodeId; }
    bool localeCh() const { return _localeCh; }
    int tick() const { return _tick; }

    Q_INVOKABLE void upDatanodeId(const QString &text);
    Q_INVOKABLE void upDataLocaleCh(bool flag);

    // Starts the housekeeping tick: the first step 2 s later, then one every 30 s for the rest
    // of the run. Later calls do nothing.
    Q_INVOKABLE void startTimer();
    bool tickStarted() const { return _tickStarted; }

    // The fourth-testnet verdict of this run: 0 before a check, 3 eligible, 4 not eligible.
    // Kept for the run only, so that the page shows it at once when opened again.
    int t4Result = 0;

    // One step: 1..9, then 10 and at once 0 (observers hear both).
    void _incrementTick();

    static constexpr int firstTickMs = 2000;
    static constexpr int tickPeriodMs = 30000;

signals:
    void nodeIdChanged();
    void localeChChanged();
    void tickChanged();

private:
    QCoro::Task<> _runTicks();

    QString _nodeId;
    bool _localeCh = false;
    int _tick = 0;
    bool _tickStarted = false;
};
