// The network killed (SIGKILL) and started again on its address while the node is online: the
// node's state turns to reconnecting (running, not online), then back to normal, without the
// member restarting it, and the network sees the node's heartbeats again.
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"

#include "DevnetProcess.h"
#include "RunTask.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestFaultDevnet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void nodeReconnectsAfterTheNetworkReturns();
    void cleanupTestCase();

private:
    bool networkSeesOnline() const {
        const QJsonArray nodes = _devnet.request("GET", QStringLiteral("/control/state"))
                                     .json()["data"]
                                     .toObject()["nodes"]
                                     .toArray();
        for (const QJsonValue &node : nodes)
            if (node[QLatin1String("online")].toBool())
                return true;
        return false;
    }

    DevnetProcess _devnet;
    QTemporaryDir _assets;
    QTemporaryDir _work;
};

void TestFaultDevnet::initTestCase() {
    qputenv("HALVO_ENGINE_HEARTBEAT_MS", "300");
    QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
    QVERIFY(_assets.isValid());
    QVERIFY2(_devnet.emitAssets(_assets.path()), qPrintable(_devnet.errorText()));
    qputenv("HALVO_ASSETS_DIR", QFile::encodeName(_assets.path()));
    QVERIFY(QDir(QDir(BridgeMgr::initAppDocDir()).filePath(".halvoedge")).removeRecursively());
    QVERIFY(_work.isValid());
    QVERIFY(QDir::setCurrent(_work.path()));
}

void TestFaultDevnet::nodeReconnectsAfterTheNetworkReturns() {
    BridgeMgr::setLogManagerStep(nullptr);
    BridgeMgr::setMinerBridgeStep(nullptr);
    runTask(BridgeMgr::init());
    DaemonBridge &bridge = BridgeMgr::dBridge();
    bridge.setStatePollInterval(std::chrono::milliseconds(300));
    QTRY_VERIFY_WITH_TIMEOUT(!bridge.isChecking(), 20000);
    const DaemonRunResult started = runTask(bridge.startDaemon());
    QVERIFY2(started.verified, qPrintable(started.r));
    QTRY_VERIFY_WITH_TIMEOUT(bridge.online, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(networkSeesOnline(), 30000);

    _devnet.kill();
    // Reconnecting: the node still runs, its network is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!bridge.online, 30000);
    QVERIFY(bridge.running);

    QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
    // Normal again by itself; the network hears from the node again.
    QTRY_VERIFY_WITH_TIMEOUT(bridge.online, 60000);
    QVERIFY(bridge.running);
    QTRY_VERIFY_WITH_TIMEOUT(networkSeesOnline(), 30000);

    const DaemonRunResult stopped = runTask(bridge.stopDaemon());
    QVERIFY2(stopped.verified, qPrintable(stopped.r));
}

void TestFaultDevnet::cleanupTestCase() {
    _devnet.stop();
}

QTEST_GUILESS_MAIN(TestFaultDevnet)
#include "tst_fault_devnet.moc"
