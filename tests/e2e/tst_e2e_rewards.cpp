// The client's own bridges against the real engine library and a local network started here:
// the node starts, registers and gets its id written into its configuration; the client
// reloads the configuration, points the node-info poller at the node, and the rewards the
// poller reports grow while the node stays online. Then the node stops.
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"

#include "FirstStartFixture.h"
#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

MinerBridge *poller = nullptr;

// The bridge manager's poller step, as the program wires it: made over the daemon bridge,
// initialised from its configuration, then activated.
QCoro::Task<> startPoller(DaemonBridge *bridge) {
    if (poller == nullptr)
        poller = new MinerBridge(bridge);
    if (bridge->hasCfgs())
        poller->init(bridge->cfgs());
    poller->activate();
    co_return;
}

// Reloads the configuration and tells whether the node's id has arrived in it.
bool reloadedWithNodeId(DaemonBridge &bridge) {
    runTask(bridge.loadDaemonConfig());
    return !bridge.cfgs().id().isEmpty();
}

// One poll of the node-information server; true when today's reward went past `floor`.
bool polledAbove(MinerBridge &miner, double floor) {
    runTask(miner.pullInfo());
    return miner.minerInfo.todayIncome > floor;
}

} // namespace

class TestE2eRewards : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void nodeEarnsGrowingRewards();
    void cleanupTestCase();

private:
    FirstStartFixture _firstStart;
};

void TestE2eRewards::initTestCase() {
    _firstStart.start();
}

void TestE2eRewards::nodeEarnsGrowingRewards() {
    // Start-up as the program does it: folders, daemon bridge, node-info poller.
    BridgeMgr::setLogManagerStep(nullptr);
    BridgeMgr::setMinerBridgeStep(&startPoller);
    runTask(BridgeMgr::init());
    DaemonBridge &bridge = BridgeMgr::dBridge();
    QVERIFY(poller != nullptr);
    QCOMPARE(bridge.cfgs().webServerURL(), _firstStart.devnet.base() + QStringLiteral("/nodeinfo"));
    QVERIFY(bridge.cfgs().id().isEmpty());
    QVERIFY(poller->nodeId.isEmpty());
    // Without a node id the configuration goes to the engine's repository.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(DaemonBridge::edgeHomeDir()).filePath("config.toml")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!bridge.isChecking(), 20000);

    const DaemonRunResult started = runTask(bridge.startDaemon());
    QVERIFY2(started.verified, qPrintable(started.reply.text));
    QVERIFY(bridge.nodeState().running());
    QTRY_VERIFY_WITH_TIMEOUT(bridge.nodeState().online(), 30000);

    // The node registered: its id and token are in the configuration the client reloads.
    QTRY_VERIFY_WITH_TIMEOUT(reloadedWithNodeId(bridge), 30000);
    DaemonCfgs &cfgs = bridge.cfgs();
    QVERIFY(!cfgs.areaID().isEmpty());
    QVERIFY(!cfgs.token().isEmpty());

    // The poller learns the node and polls; the network reports this node's rewards.
    poller->setNodeInfo(cfgs.id(), cfgs.areaID(), cfgs.token());
    int incomeNotes = 0;
    poller->minerInfo.addListener(QStringLiteral("income"), QStringLiteral("e2e"), [&] { ++incomeNotes; });
    QSignalSpy polled(poller, &MinerBridge::pollFinished);
    runTask(poller->pullInfo());
    QCOMPARE(polled.count(), 1);
    QVERIFY(incomeNotes >= 1);
    QVERIFY(poller->since > 0);
    QVERIFY(poller->minerInfo.totalIncome > 0);
    QCOMPARE(poller->minerInfo.epochToken, QStringLiteral("QRX3"));
    QCOMPARE(poller->minerInfo.monthIncomes.size(), 30);
    QCOMPARE(poller->minerInfo.chartIncomes.size(), 14);
    // An online node earns, so today's reward also grows between polls.
    QTRY_VERIFY_WITH_TIMEOUT((runTask(poller->pullInfo()), poller->minerInfo.incomeIncr > 0), 20000);

    // Today's reward grows over successive polls while the node keeps its heartbeats.
    const double first = poller->minerInfo.todayIncome;
    const double firstTotal = poller->minerInfo.totalIncome;
    QTRY_VERIFY_WITH_TIMEOUT(polledAbove(*poller, first), 30000);
    QVERIFY(poller->minerInfo.totalIncome > firstTotal);
    const double second = poller->minerInfo.todayIncome;
    QTRY_VERIFY_WITH_TIMEOUT(polledAbove(*poller, second), 30000);

    // Between polls the income step adds the network's increment while the node is online.
    const double beforeStep = poller->minerInfo.todayIncome;
    poller->onIncomeTick();
    QCOMPARE(poller->minerInfo.todayIncome, beforeStep + poller->minerInfo.incomeIncr);

    // The node stops; offline, today's reward no longer grows between polls.
    const DaemonRunResult stopped = runTask(bridge.stopDaemon());
    QVERIFY2(stopped.verified, qPrintable(stopped.reply.text));
    QVERIFY(!bridge.nodeState().running());
    QVERIFY(!bridge.nodeState().online());
    const double afterStop = poller->minerInfo.todayIncome;
    poller->onIncomeTick();
    QCOMPARE(poller->minerInfo.todayIncome, afterStop);
    poller->minerInfo.removeListener(QStringLiteral("income"), QStringLiteral("e2e"));
}

void TestE2eRewards::cleanupTestCase() {
    _firstStart.stop();
    QDir::setCurrent(QDir::tempPath());
}

QTEST_MAIN(TestE2eRewards)
#include "tst_e2e_rewards.moc"
