#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

class QJSEngine;
class QQmlEngine;
#include <QQuickItem>

// The background chores the dashboard drives from the app-wide housekeeping tick: on every
// change of the tick each chore is started, in the order they were added, and a failure of one
// is noted on the console and reaches nobody. The dashboard subscribes after its first frame;
// later subscriptions (the dashboard shown again) change nothing, so each chore runs once per
// change of the tick for the rest of the run.
//
// The log cleaner is added at construction. Further chores (the banner check, the version
// check, the access-point latency fetch, the notice fetch) are appended by their parts with
// `addChore`, in that order.
class HomeHousekeeping : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY subscribedChanged)
public:
    using Chore = std::function<QCoro::Task<>()>;

    static HomeHousekeeping *instance();
    static HomeHousekeeping *create(QQmlEngine *, QJSEngine *);

    void addChore(const QString &name, Chore chore);
    QStringList choreNames() const;

    // Subscribes to the tick once; later calls do nothing.
    Q_INVOKABLE void subscribe();
    // Subscribes once `item`'s window has drawn its next frame (at once without a window).
    Q_INVOKABLE void subscribeAfterFirstFrame(QQuickItem *item);
    bool subscribed() const { return _subscribed; }

    // Runs every chore once (what a change of the tick does).
    void runChores();

    // Forgets the subscription and the added chores (tests start from the log cleaner alone).
    void reset();

signals:
    void subscribedChanged();

private:
    HomeHousekeeping();

    struct Entry {
        QString name;
        Chore chore;
    };
    std::vector<Entry> _chores;
    bool _subscribed = false;
    QMetaObject::Connection _tickConnection;
};
