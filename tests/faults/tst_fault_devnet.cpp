// The network killed (SIGKILL) and started again on its address while the node is online: the
// node's state turns to reconnecting (running, not online), then back to normal, without the
// member restarting it, and the network sees the node's heartbeats again.
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"

#include "FirstStartFixture.h"
#include "RunTask.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestFaultDevnet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void nodeReconnectsAfterTheNetworkReturns();
    void cleanupTestCase();

private:
    bool networkSeesOnline() const {
        const QJsonArray nodes = _firstStart.devnet.request("GET", QStringLiteral("/control/state"))
                                     .json()["data"]
                                     .toObject()["nodes"]
                                     .toArray();
        for (const QJsonValue &node : nodes)
            if (node[QLatin1String("online")].toBool())
                return true;
        return false;
    }

    FirstStartFixture _firstStart;
};

void TestFaultDevnet::initTestCase() {
    _firstStart.start();
}

void TestFaultDevnet::nodeReconnectsAfterTheNetworkReturns() {
    BridgeMgr::setLogManagerStep(nullptr);
    BridgeMgr::setMinerBridgeStep(nullptr);
    runTask(BridgeMgr::init());
    DaemonBridge &bridge = BridgeMgr::dBridge();
    bridge.setStatePollInterval(std::chrono::milliseconds(300));
    QTRY_VERIFY_WITH_TIMEOUT(!bridge.isChecking(), 20000);
    const DaemonRunResult started = runTask(bridge.startDaemon());
    QVERIFY2(started.verified, qPrintable(started.reply.text));
    QTRY_VERIFY_WITH_TIMEOUT(bridge.nodeState().online(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(networkSeesOnline(), 30000);

    _firstStart.devnet.kill();
    // Reconnecting: the node still runs, its network is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!bridge.nodeState().online(), 30000);
    QVERIFY(bridge.nodeState().running());

    QVERIFY2(_firstStart.devnet.start(), qPrintable(_firstStart.devnet.errorText()));
    // Normal again by itself; the network hears from the node again.
    QTRY_VERIFY_WITH_TIMEOUT(bridge.nodeState().online(), 60000);
    QVERIFY(bridge.nodeState().running());
    QTRY_VERIFY_WITH_TIMEOUT(networkSeesOnline(), 30000);

    const DaemonRunResult stopped = runTask(bridge.stopDaemon());
    QVERIFY2(stopped.verified, qPrintable(stopped.reply.text));
}

void TestFaultDevnet::cleanupTestCase() {
    _firstStart.stop();
}

QTEST_GUILESS_MAIN(TestFaultDevnet)
#include "tst_fault_devnet.moc"
