// The bridge manager and the daemon bridge against the real engine library: folders, the start
// order and its failure, start, state, restart and stop with their verifications, and the
// configuration round trip (the engine writes, the bridge reads back).
#include "bridge/BridgeError.h"
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/NodeState.h"
#include "ffi/NativeL2.h"

#include "DevnetProcess.h"
#include "RunTask.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QCoro::Task<> failingLogManager() {
    throw BridgeError(QStringLiteral("log manager could not start"));
    co_return;
}

DaemonBridge *seenByPoller = nullptr;
bool pollerSawConfig = false;

QCoro::Task<> recordingPoller(DaemonBridge *bridge) {
    seenByPoller = bridge;
    pollerSawConfig = bridge->hasCfgs() && !bridge->cfgs().kvMap.isEmpty();
    co_return;
}

} // namespace

class TestDaemonBridgeEngine : public QObject {
    Q_OBJECT

private slots:
    void foldersFollowTheirBases();
    void failedStepEndsTheStart();
    void startOrder();
    void startStateRestartStop();
    void mergeConfigRoundTrip();
};

void TestDaemonBridgeEngine::foldersFollowTheirBases() {
    const QString appData = BridgeMgr::initAppDocDir();
    QCOMPARE(appData,
             QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("halvoL2"));
    QVERIFY(appData.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    QVERIFY(QDir(appData).exists());

    // The working directory is wherever the program was started from: the app storage directory
    // does not follow it (it is the app data directory, under XDG_DATA_HOME), and nothing is made
    // there.
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QString storage = BridgeMgr::initAppDocDir2();
    QCOMPARE(storage, appData);
    QVERIFY(QDir(storage).exists());
    QVERIFY(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(BridgeMgr::initAppDocDir(), appData);
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(BridgeMgr::initAppDocDir2(), storage);
}

void TestDaemonBridgeEngine::failedStepEndsTheStart() {
    // Contents of an existing app data directory are kept.
    const QString keep = QDir(BridgeMgr::initAppDocDir()).filePath("keep.txt");
    QFile file(keep);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();

    BridgeMgr::setLogManagerStep(&failingLogManager);
    BridgeMgr::setMinerBridgeStep(&recordingPoller);
    try {
        runTask(BridgeMgr::init());
        QFAIL("the failing step was not reported");
    } catch (const BridgeError &error) {
        QCOMPARE(error.message(), QStringLiteral("log manager could not start"));
    }
    // The steps before ran; those after did not.
    QVERIFY(QDir(BridgeMgr::appStorageDocPath()).exists());
    QCOMPARE(BridgeMgr::appVersion(), QStringLiteral(HALVO_VERSION));
    QVERIFY(!BridgeMgr::dBridge().isActivated());
    QVERIFY(seenByPoller == nullptr);
    QVERIFY(QFile::exists(keep));
}

void TestDaemonBridgeEngine::startOrder() {
    BridgeMgr::setLogManagerStep(nullptr);
    BridgeMgr::setMinerBridgeStep(&recordingPoller);
    runTask(BridgeMgr::init());
    QVERIFY(BridgeMgr::dBridge().isActivated());
    // The poller starts after the configuration was loaded.
    QCOMPARE(seenByPoller, &BridgeMgr::dBridge());
    QVERIFY(pollerSawConfig);
    QCOMPARE(BridgeMgr::appDocPath(), BridgeMgr::initAppDocDir());
    QVERIFY(QFile::exists(DaemonBridge::halvoL2ConfigPath()));
    // Without a node id the configuration goes to the engine, which stores it.
    QTRY_VERIFY(QFile::exists(QDir(DaemonBridge::edgeHomeDir()).filePath("config.toml")));
    QTRY_VERIFY(!BridgeMgr::dBridge().isChecking());

    try {
        runTask(BridgeMgr::init());
        QFAIL("a second start was accepted");
    } catch (const BridgeError &error) {
        QCOMPARE(error.message(), QStringLiteral("daemon bridge already been activated"));
    }
}

void TestDaemonBridgeEngine::startStateRestartStop() {
    // The node comes online only when a network accepts it: a local one, on a free port.
    DevnetProcess devnet;
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    DaemonBridge bridge;
    runTask(bridge.loadDaemonConfig());
    bridge.cfgs().setLocatorURL(devnet.base() + QStringLiteral("/ap/hk-1"));
    QVERIFY(runTask(bridge.writeDaemonCfgs()).ok());
    runTask(bridge.loadDaemonConfig());
    int notified = 0;
    QObject::connect(&bridge.nodeState(), &NodeState::applied, &bridge, [&] { ++notified; });

    const DaemonRunResult started = runTask(bridge.startDaemon());
    QVERIFY2(started.verified, qPrintable(started.reply.text));
    QVERIFY(started.reply.ok());
    QVERIFY(bridge.nodeState().running());
    QVERIFY(bridge.nodeState().online());
    QVERIFY(notified >= 1);

    const QString state = runTask(bridge.daemonState());
    QVERIFY(state.contains(QStringLiteral("\\\"online\\\":true")));

    QVERIFY(runTask(bridge.restart()).ok());

    const DaemonRunResult stopped = runTask(bridge.stopDaemon());
    QVERIFY2(stopped.verified, qPrintable(stopped.reply.text));
    QVERIFY(!bridge.nodeState().online());
    QVERIFY(!bridge.nodeState().running());

    // A restart of a stopped daemon passes the engine's code on.
    QCOMPARE(runTask(bridge.restart()).code, -977);
}

void TestDaemonBridgeEngine::mergeConfigRoundTrip() {
    DaemonBridge bridge;
    runTask(bridge.loadDaemonConfig());
    bridge.cfgs().setStorageGb(123);
    bridge.cfgs().setBandwidthUp(7);
    bridge.cfgs().setLocatorURL(QStringLiteral("http://127.0.0.1:9/节点"));
    QVERIFY(runTask(bridge.writeDaemonCfgs()).ok());
    runTask(bridge.loadDaemonConfig());
    QCOMPARE(bridge.cfgs().storageGb(), 123);
    QCOMPARE(bridge.cfgs().bandwidthUp(), 7);
    QCOMPARE(bridge.cfgs().locatorURL(), QStringLiteral("http://127.0.0.1:9/节点"));
    // The node's file keeps the document's order of sections and keys.
    const KvMap stored = KvMap::parseFile(QDir(DaemonBridge::edgeHomeDir()).filePath("config.toml"));
    QCOMPARE(stored.toToml(), bridge.cfgs().kvMap.toToml());
    QCOMPARE(stored.sections().front().first, std::string("Network"));
    // The copy in the app data directory is still the asset.
    QCOMPARE(KvMap::parseFile(DaemonBridge::halvoL2ConfigPath())
                 .section("Storage")
                 ->find("StorageGB")
                 ->value<int64_t>(),
             std::optional<int64_t>(64));
}

QTEST_MAIN(TestDaemonBridgeEngine)
#include "tst_daemon_bridge_engine.moc"
