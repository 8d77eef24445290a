#include "ManualSleeps.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "services/GlobalService.h"

#include <QSignalSpy>
#include <QTest>

class TstGlobalService : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ServiceRegistry::clear(); }

    // First step after 2 s, then every 30 s; the tenth step shows 10 and at once 0.
    void tickSequence() {
        ManualSleeps sleeps;
        GlobalService service(nullptr);
        QList<int> seen;
        connect(&service, &GlobalService::tickChanged, this, [&] { seen.append(service.tick()); });

        service.startTimer();
        service.startTimer(); // a second start does not add a second timer
        QCOMPARE(sleeps.count(), 1);
        QCOMPARE(sleeps.gates.at(0)->ms, 2000);

        for (int step = 0; step < 11; ++step) {
            sleeps.end(step);
            QCOMPARE(sleeps.gates.last()->ms, 30000);
        }
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
        QCOMPARE(service.tick(), 1);
    }

    // Setting a field to the value it holds notifies nobody; the node state tells each applied
    // state all the same.
    void notifiesOnlyOnChange() {
        GlobalService service(nullptr);
        NodeState state;
        QSignalSpy running(&state, &NodeState::runningChanged);
        QSignalSpy online(&state, &NodeState::onlineChanged);
        QSignalSpy applied(&state, &NodeState::applied);
        QSignalSpy ip(&state, &NodeState::lastErrorChanged);
        QSignalSpy activity(&state, &NodeState::activityChanged);
        QSignalSpy node(&service, &GlobalService::nodeIdChanged);

        state.apply(true, false);
        state.apply(true, false);
        state.apply(true, true);
        QCOMPARE(running.count(), 1);
        QCOMPARE(online.count(), 1);
        QCOMPARE(applied.count(), 3);

        state.setLastError("The number of IPs exceeds the limit");
        state.setLastError("The number of IPs exceeds the limit");
        QCOMPARE(ip.count(), 1);
        state.setActivity(NodeState::Starting);
        state.setActivity(NodeState::Starting);
        QCOMPARE(activity.count(), 1);
        QVERIFY(state.busy());
        service.upDatanodeId("n1");
        service.upDatanodeId("n1");
        QCOMPARE(node.count(), 1);
    }

    void registryFindsByType() {
        QVERIFY(ServiceRegistry::find<GlobalService>() == nullptr);
        GlobalService *made = &GlobalService::instance();
        QCOMPARE(ServiceRegistry::find<GlobalService>(), made);
        QCOMPARE(&GlobalService::instance(), made);
        ServiceRegistry::remove<GlobalService>();
        QVERIFY(ServiceRegistry::find<GlobalService>() == nullptr);
    }

    // A test's own object swaps the run's one without being owned; the exit path's clear frees
    // the owned ones newest first, so a service may still use an older one while it goes.
    void registrySwapsAndClearsNewestFirst() {
        QStringList gone;
        struct Older : QObject {
            QStringList *log;
            ~Older() override { *log << "older"; }
        };
        struct Newer : QObject {
            QStringList *log;
            ~Newer() override {
                *log << (ServiceRegistry::find<Older>() ? "newer, older still there" : "newer");
            }
        };
        auto *older = ServiceRegistry::put(std::make_unique<Older>());
        older->log = &gone;
        ServiceRegistry::put(std::make_unique<Newer>())->log = &gone;
        GlobalService mine(nullptr);
        ServiceRegistry::use<GlobalService>(&mine);
        QCOMPARE(&GlobalService::instance(), &mine);
        ServiceRegistry::clear();
        QCOMPARE(gone, (QStringList{"newer, older still there", "older"}));
        QVERIFY(ServiceRegistry::find<GlobalService>() == nullptr); // and `mine` is still alive
        QCOMPARE(mine.tick(), 0);
    }
};

QTEST_MAIN(TstGlobalService)
#include "tst_global_service.moc"
