// The settings pages' shared flow against the real engine and a local network: sending the
// configuration, restarting a node that runs (online or not), starting one that does not, and
// the offer to restart the program when the node does not come back.
#include "TestPageLogic.h"
#include "bridge/BridgeError.h"
#include "bridge/DaemonBridge.h"
#include "core/ServiceRegistry.h"
#include "ffi/NativeL2.h"
#include "kit/DialogHost.h"
#include "kit/Indicators.h"
#include "services/LangTranslations.h"
#include "services/PageBaseLogic.h"

#include "DevnetProcess.h"
#include "ManualSleeps.h"
#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The engine's own view of the node, asked without going through (and updating) a bridge.
QJsonObject engineState() {
    const QString reply =
        runTask(NativeL2::instance().jsonCall(QStringLiteral(R"({"method":"state","JSONParams":""})")));
    const QJsonObject envelope = QJsonDocument::fromJson(reply.toUtf8()).object();
    return QJsonDocument::fromJson(envelope.value("data").toString().toUtf8()).object();
}

void stopNode() {
    runTask(NativeL2::instance().jsonCall(QStringLiteral(R"({"method":"stopDaemon","JSONParams":""})")));
}

QVariantMap dialogProps(DialogKind::Kind kind) {
    return DialogHost::instance()->props(DialogHost::instance()->topmost(kind));
}

bool waitingShown() {
    return DialogHost::instance()->isOpen(Indicators::instance()->waitingId());
}

// The shared flow's restart (no change to write) through the node's life service, with `bridge`
// as the run's bridge; `done` counts a node that came back.
QCoro::Task<> restartAfter(PageBaseLogic *logic, QPointer<QObject> page, DaemonBridge *bridge, int *done) {
    ServiceRegistry::use<DaemonBridge>(bridge);
    const NodeOutcome outcome = co_await logic->applyAndRestart(page, NodeActor::Queued, {});
    if (outcome.reached())
        ++*done;
}

// A bridge whose node configuration points at `locator` and is stored by the engine.
std::unique_ptr<DaemonBridge> configuredBridge(const QString &locator) {
    auto bridge = std::make_unique<DaemonBridge>();
    runTask(bridge->loadDaemonConfig());
    bridge->cfgs().setLocatorURL(locator);
    bridge->cfgs().setBandwidthUp(0);
    if (!runTask(bridge->writeDaemonCfgs()).ok())
        return nullptr;
    runTask(bridge->loadDaemonConfig());
    return bridge;
}

} // namespace

class TstPageBaseLogic : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The node notices a lost network within a fraction of a second.
        qputenv("HALVO_ENGINE_HEARTBEAT_MS", "300");
        qputenv("HALVO_ENGINE_RECONNECT_MS", "200");
        LangTranslations::instance();
        PageBaseLogic::setRestartApplication([this] { ++restarts; });
    }
    void init() { restarts = 0; }
    void cleanup() {
        DialogHost::instance()->closeAll();
        stopNode();
        ServiceRegistry::use<DaemonBridge>(nullptr);
    }

    void sendReportsEveryCompletedSend_data();
    void sendReportsEveryCompletedSend();
    void sendThatFailsReportsFalse();
    void onlineNodeIsCheckedThenDone();
    void offlineNodeIsRestartedFiveTimesThenOffer_data();
    void offlineNodeIsRestartedFiveTimesThenOffer();
    void stoppedNodeIsStarted_data();
    void stoppedNodeIsStarted();
    void offerHasNoCancelAndRestartsTheProgram();

private:
    int restarts = 0;
};

// A refused send (the engine cannot store the file: a folder stands in its place) shows
// "exit code -1" and still reports true, so the page goes on to restart; either way the
// configuration is read back.
void TstPageBaseLogic::sendReportsEveryCompletedSend_data() {
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("message");
    QTest::newRow("stored") << false << QString();
    QTest::newRow("refused") << true << QStringLiteral("exit code -1");
}

void TstPageBaseLogic::sendReportsEveryCompletedSend() {
    QFETCH(bool, blocked);
    QFETCH(QString, message);
    DaemonBridge bridge;
    runTask(bridge.loadDaemonConfig());
    bridge.cfgs().setBandwidthUp(5);
    const QString file = QDir(DaemonBridge::edgeHomeDir()).filePath(QStringLiteral("config.toml"));
    if (blocked) {
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file + QStringLiteral("/in-the-way")));
    }
    const DaemonCfgs *before = &bridge.cfgs();
    TestPageLogic logic;
    QObject page;
    QList<bool> results;
    runTask(logic.onChangeWriteDaemonCfgs(&page, &bridge, [&](bool ok) { results.append(ok); }));
    QTRY_VERIFY(bridge.hasCfgs() && &bridge.cfgs() != before);
    if (blocked)
        QDir(file).removeRecursively();

    QCOMPARE(results, QList<bool>{true});
    if (message.isEmpty()) {
        QCOMPARE(DialogHost::instance()->topmost(DialogKind::Message), 0);
    } else {
        QCOMPARE(dialogProps(DialogKind::Message).value("title").toString(),
                 QStringLiteral("Failed to Save"));
        QCOMPARE(dialogProps(DialogKind::Message).value("message").toString(), message);
    }
}

// A send that cannot even be made (no configuration loaded yet) shows its error, reports false.
void TstPageBaseLogic::sendThatFailsReportsFalse() {
    DaemonBridge bridge;
    TestPageLogic logic;
    QList<bool> results;
    runTask(logic.onChangeWriteDaemonCfgs(nullptr, &bridge, [&](bool ok) { results.append(ok); }));
    QCOMPARE(results, QList<bool>{false});
    QCOMPARE(dialogProps(DialogKind::Message).value("title").toString(), QStringLiteral("Failed to Save"));
    QVERIFY(!dialogProps(DialogKind::Message).value("message").toString().isEmpty());
    QTRY_VERIFY(bridge.hasCfgs());
}

// A node that runs online is checked once, the indicator stays 2 more seconds, then done.
void TstPageBaseLogic::onlineNodeIsCheckedThenDone() {
    DevnetProcess devnet;
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    auto bridge = configuredBridge(devnet.base() + QStringLiteral("/ap/hk-1"));
    QVERIFY(bridge);
    QVERIFY(runTask(bridge->startDaemon()).verified);

    ManualSleeps sleeps;
    TestPageLogic logic;
    QObject page;
    int done = 0;
    auto task = restartAfter(&logic, &page, bridge.get(), &done);
    QTRY_COMPARE(sleeps.count(), 1);
    QCOMPARE(sleeps.gates.at(0)->ms, 2000);
    QVERIFY(waitingShown());
    QCOMPARE(dialogProps(DialogKind::Loading).value("text").toString(), QStringLiteral("Modifying..."));
    sleeps.end(0);
    QTRY_COMPARE(done, 1);
    QVERIFY(!waitingShown());
    QCOMPARE(DialogHost::instance()->topmost(DialogKind::ConfirmTip), 0);
}

// The network goes away after the start: the node runs but stays offline. It is restarted five
// times, 2 seconds apart, and then the restart of the program is offered (only while the page
// is still shown; the waiting indicator closes in any case).
void TstPageBaseLogic::offlineNodeIsRestartedFiveTimesThenOffer_data() {
    QTest::addColumn<bool>("pageStays");
    QTest::newRow("page shown") << true;
    QTest::newRow("page closed meanwhile") << false;
}

void TstPageBaseLogic::offlineNodeIsRestartedFiveTimesThenOffer() {
    QFETCH(bool, pageStays);
    DevnetProcess devnet;
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    auto bridge = configuredBridge(devnet.base() + QStringLiteral("/ap/hk-1"));
    QVERIFY(bridge);
    QVERIFY(runTask(bridge->startDaemon()).verified);
    devnet.stop();
    // The bridge still holds the last state it saw (online); the engine soon knows better.
    QTRY_VERIFY_WITH_TIMEOUT(!engineState().value("online").toBool(), 15000);
    QVERIFY(engineState().value("running").toBool());
    QVERIFY(bridge->nodeState().running() && bridge->nodeState().online());

    ManualSleeps sleeps;
    TestPageLogic logic;
    auto page = std::make_unique<QObject>();
    int done = 0;
    auto task = restartAfter(&logic, page.get(), bridge.get(), &done);
    for (int round = 0; round < NodeLife::restartRounds; ++round) {
        QTRY_COMPARE(sleeps.count(), round + 1);
        QCOMPARE(sleeps.gates.at(round)->ms, 2000);
        QVERIFY(waitingShown());
        QVERIFY(engineState().value("running").toBool());
        if (round == NodeLife::restartRounds - 1 && !pageStays)
            page.reset();
        sleeps.end(round);
    }
    QTRY_VERIFY(task.isReady());
    QCOMPARE(sleeps.count(), 5);
    QCOMPARE(done, 0);
    QVERIFY(!waitingShown());
    QCOMPARE(DialogHost::instance()->topmost(DialogKind::ConfirmTip) != 0, pageStays);
}

// A node that does not run is started; when it then runs online the page is done, otherwise
// the restart of the program is offered.
void TstPageBaseLogic::stoppedNodeIsStarted_data() {
    QTest::addColumn<bool>("networkUp");
    QTest::newRow("comes online") << true;
    QTest::newRow("stays offline") << false;
}

void TstPageBaseLogic::stoppedNodeIsStarted() {
    QFETCH(bool, networkUp);
    DevnetProcess devnet;
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    const QString locator = devnet.base() + QStringLiteral("/ap/hk-1");
    if (!networkUp)
        devnet.stop();
    auto bridge = configuredBridge(locator);
    QVERIFY(bridge);
    QVERIFY(!engineState().value("running").toBool());

    TestPageLogic logic;
    QObject page;
    int done = 0;
    auto task = restartAfter(&logic, &page, bridge.get(), &done);
    QVERIFY(waitingShown());
    QCOMPARE(dialogProps(DialogKind::Loading).value("text").toString(), QStringLiteral("Modifying..."));
    QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 20000);
    QVERIFY(!waitingShown());
    QVERIFY(engineState().value("running").toBool());
    QCOMPARE(done, networkUp ? 1 : 0);
    QCOMPARE(DialogHost::instance()->topmost(DialogKind::ConfirmTip) != 0, !networkUp);
}

// The offer: its title, text and only button; confirming restarts the program.
void TstPageBaseLogic::offerHasNoCancelAndRestartsTheProgram() {
    TestPageLogic logic;
    QObject page;
    const int id = logic.onCloseAndStart(&page);
    QVERIFY(DialogHost::instance()->isOpen(id));
    QCOMPARE(DialogHost::instance()->kind(id), std::optional(DialogKind::ConfirmTip));
    const QVariantMap props = DialogHost::instance()->props(id);
    QCOMPARE(props.value("title").toString(), QStringLiteral("Friendly Reminder"));
    QCOMPARE(props.value("content").toString(),
             QStringLiteral("Node restart failed, please close the program and restart "));
    QCOMPARE(props.value("rightText").toString(), QStringLiteral("Confirm and continue"));
    QCOMPARE(props.value("showLeft").toBool(), false);
    QCOMPARE(restarts, 0);

    DialogHost::instance()->act(id, QStringLiteral("confirm"));
    QCOMPARE(restarts, 1);
    QVERIFY(!DialogHost::instance()->isOpen(id));
}

QTEST_MAIN(TstPageBaseLogic)
#include "tst_page_base_logic.moc"
