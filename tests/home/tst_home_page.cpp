// The home page headless, driven through its logic and read from its view tree: the node's three
// display states, the start/stop action with its waiting indicator and its sheets (mapped code,
// the engine's own message, the IP limit), one action at a time, the edge-state handler, the
// rail's badges and clicks, the language switch, the housekeeping chores once per tick, and the
// one-time note of a previous run that ended by a fatal signal.
#include "RunBridges.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "ffi/IsolateCallAgent.h"
#include "ffi/NativeL2.h"
#include "http/ClientAddresses.h"
#include "kit/CustomToast.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "kit/UrlLauncher.h"
#include "pages/home/HomeHousekeeping.h"
#include "pages/home/StateNodeStatusCard.h"
#include "services/DialogIP5ErrorHelper.h"
#include "services/GlobalService.h"
#include "services/LangTranslations.h"
#include "services/LastRunCrash.h"
#include "services/LocaleController.h"
#include "shell/IndexPageState.h"
#include "startup/AppWiring.h"
#include "store/PreferencesHelper.h"

#include "DevnetProcess.h"
#include "HomeTestSupport.h"
#include "HttpProbe.h"
#include "ManualSleeps.h"
#include "QmlTree.h"
#include "RunTask.h"
#include "ScriptedEngine.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

using namespace std::chrono_literals;
using namespace HomeTestSupport;

// Every slot loads a fresh home page into one shared QQuickView and registers its own bridges
// through useBridges. cleanup() then resets the app-wide state, so each slot starts from a
// stopped, English page with no node config file.
class TestHomePage : public QObject {
    Q_OBJECT

    QQuickView *view = nullptr;
    // This holds the item made by the last loadHome(). The Page deleter sets it back to null,
    // which cleanup() checks to prove that no page outlived its slot.
    QQuickItem *root = nullptr;
    // The kit's waits become gates that a test ends by hand. The gates are created in initTestCase
    // and dropped last in cleanupTestCase, after the view is gone.
    std::unique_ptr<ManualSleeps> sleeps;

    // The home page with the kit's overlay above it, as the window shows them. The page goes
    // when the handle goes: declared after a test's bridges, it is gone before they are.
    using Page = std::shared_ptr<QQuickItem>;
    // home() returns an empty handle when the QML fails, which each caller's QVERIFY(page)
    // catches. The deleter clears root only while it still points at this item, so freeing an
    // older page after a newer load leaves root on the newer one.
    Page home() {
        QQuickItem *item = loadHome();
        return Page(item, [this](QQuickItem *gone) {
            if (root == gone)
                root = nullptr;
            delete gone;
        });
    }
    // The QML wraps IndexPage together with KitOverlay, so sheets and the loading dialog shown by
    // the kit land in the same tree that QmlTree searches from root. setParentItem makes the item
    // visible in the view but does not give it a QObject parent; the Page deleter frees it.
    QQuickItem *loadHome() {
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport Halvo.Kit\nimport Halvo.Bridge\nimport "
                          "Halvo.Services\nimport Halvo.Home\nimport Halvo.Shell\n"
                          "Item { width: 1200; height: 760\n"
                          "  IndexPage { objectName: 'home'; anchors.fill: parent }\n"
                          "  KitOverlay { anchors.fill: parent } }",
                          QUrl(QStringLiteral("qrc:/home_test_view.qml")));
        if (component.isError()) {
            qWarning() << component.errors();
            return nullptr;
        }
        root = qobject_cast<QQuickItem *>(component.create());
        if (root != nullptr)
            root->setParentItem(view->contentItem());
        return root;
    }
    // The card's logic object is found by objectName under the card item. The result is null when
    // the card is not in the tree, as on other rail pages.
    StateNodeStatusCard *cardState() const {
        QQuickItem *card = QmlTree::find(root, QStringLiteral("NodeStatusCard"));
        return card != nullptr ? card->findChild<StateNodeStatusCard *>(QStringLiteral("stateNodeStatusCard"))
                               : nullptr;
    }
    IndexPageState *pageState() const {
        QQuickItem *home = QmlTree::find(root, QStringLiteral("home"));
        return home != nullptr ? home->findChild<IndexPageState *>(QStringLiteral("indexPageState"))
                               : nullptr;
    }
    // The shown page is named by the first child of pageContent. The result is empty when that
    // area or its children are absent.
    QString contentPage() const {
        QQuickItem *content = QmlTree::find(root, QStringLiteral("pageContent"));
        const auto children = content != nullptr ? content->childItems() : QList<QQuickItem *>{};
        return children.isEmpty() ? QString() : children.first()->objectName();
    }
    // This collects every text under the named item, which the tests search for a sheet's title,
    // code and message.
    QStringList sheetTexts(const QString &name) const { return QmlTree::texts(QmlTree::find(root, name)); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void viewsShareTheAppWideState();
    void displayStates_data();
    void displayStates();
    void failedActionShowsTheEngineMessage_data();
    void failedActionShowsTheEngineMessage();
    void failedStartShowsTheMappedMessage();
    void ipLimitShowsItsOwnSheet();
    void startWithoutNetworkShowsReconnecting();
    void bridgeFailureClosesTheIndicator();
    void repeatedPressesRunOneAction();
    void edgeStateLearnsTheNodeId();
    void railBadgesAndClicks();
    void lastRunCrashToldOnce_data();
    void lastRunCrashToldOnce();
    void languageSwitch();
    void choresRunOncePerTick();
};

// Translations, preferences and app wiring are set up once, before any view exists.
// LocaleController is attached to the view's engine so a language change reaches the page's texts.
void TestHomePage::initTestCase() {
    LangTranslations::instance();
    PreferencesHelper::init();
    AppWiring::install();
    // The housekeeping tick (and every other wait of the kit) moves only when a test says so.
    sleeps = std::make_unique<ManualSleeps>();
    view = new QQuickView;
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    LocaleController::instance()->attachEngine(view->engine());
    view->resize(1200, 760);
    view->setColor(Qt::black);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

// Dialogs are closed while the view still exists, and the sleep gates are released only after it
// is deleted.
void TestHomePage::cleanupTestCase() {
    DialogHost::instance()->closeAll();
    delete view;
    sleeps.reset();
}

// root must already be null, since every Page handle lives inside its slot and its deleter has run
// by now. Null bridges make the run build its own on next use. The language is reset only when it
// changed, and the node config file is removed so one test's file never reaches the next.
void TestHomePage::cleanup() {
    QVERIFY(root == nullptr);
    DialogHost::instance()->closeAll();
    useBridges(nullptr, nullptr);
    GlobalService &global = GlobalService::instance();
    NodeState::instance().apply(false, false);
    NodeState::instance().setLastError(QString());
    global.upDatanodeId(QString());
    NodeState::instance().setActivity(NodeState::Idle);
    if (LocaleController::instance()->locale() != 0)
        runTask(LocaleController::instance()->changeLocale(QStringLiteral("en"), QStringLiteral("US")));
    QFile::remove(nodeConfigPath());
}

// The QML singleton must be the same C++ object the tests drive. A separate instance would let the
// page show state the tests never set.
void TestHomePage::viewsShareTheAppWideState() {
    // Views see the run's one instance, not one of their own.
    QQmlComponent component(view->engine());
    component.setData("import QtQml\nimport Halvo.Kit\nimport Halvo.Bridge\nimport Halvo.Services\nimport "
                      "Halvo.Home\nQtObject { property QtObject global: GlobalService }",
                      QUrl(QStringLiteral("qrc:/home_test_global.qml")));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    QCOMPARE(probe->property("global").value<QObject *>(), &GlobalService::instance());
}

// The four rows are the three display states plus the mixed case. ring means the reconnecting ring
// is shown instead of the dot; animated means the moving node picture is shown instead of
// nodeStill.
void TestHomePage::displayStates_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ring");
    QTest::addColumn<bool>("animated");
    QTest::newRow("stopped") << false << false << "Node status:Pending connection"
                             << "Start Earning" << false << false;
    QTest::newRow("reconnecting") << true << false << "Node status:Reconnecting"
                                  << "Stop Earning" << true << false;
    QTest::newRow("normal") << true << true << "Node status:Normal"
                            << "Stop Earning" << false << true;
    // The picture follows "online" alone, the button "running" alone.
    QTest::newRow("online, not running") << false << true << "Node status:Pending connection"
                                         << "Start Earning" << false << true;
}

// The state reaches the view only through updateEdgeExeState; the test makes no engine call of its
// own.
void TestHomePage::displayStates() {
    QFETCH(bool, running);
    QFETCH(bool, online);
    QFETCH(QString, status);
    QFETCH(QString, button);
    QFETCH(bool, ring);
    QFETCH(bool, animated);
    ScriptedBridge scripted;
    useBridges(&scripted.bridge, nullptr);
    Page page = home();
    QVERIFY(page);
    // A newly loaded page opens on the dashboard, PageInfo.
    QCOMPARE(contentPage(), QStringLiteral("PageInfo"));

    // The state arrives as the bridge applies it (a poll or a verification).
    scripted.bridge.updateEdgeExeState(running, online);
    QCOMPARE(QmlTree::text(root, "statusText"), status);
    QCOMPARE(QmlTree::text(root, "startButtonText"), button);
    // The ring and the dot are never shown together, and neither are the animated picture and the
    // still one.
    QCOMPARE(QmlTree::find(root, "statusRing")->isVisible(), ring);
    QCOMPARE(QmlTree::find(root, "statusDot")->isVisible(), !ring);
    QCOMPARE(QmlTree::find(root, "ImageNodeAnimation")->property("animated").toBool(), animated);
    QCOMPARE(QmlTree::find(root, "nodeStill")->isVisible(), !animated);
}

// Rows with kind 0 pair with startDaemon and a Startup Error title; kind 1 pairs with stopDaemon
// and a Shutdown Error title. state is the scripted reply to the state method, which sets what the
// node looks like during and after the failure.
void TestHomePage::failedActionShowsTheEngineMessage_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // A code the table does not know: the engine's own words.
    QTest::newRow("start, unmapped code") << 0 << "startDaemon" << ScriptedEngine::fail(4242, "disk on fire")
                                          << ScriptedEngine::state(false, false) << "Startup Error"
                                          << "[4242]"
                                          << "[disk on fire]";
    // A stop that the engine refuses while the node stays online.
    QTest::newRow("stop, mapped code") << 1 << "stopDaemon" << ScriptedEngine::fail(-976, "stop refused")
                                       << ScriptedEngine::state(true, true) << "Shutdown Error"
                                       << "[-976]"
                                       << "[Daemon Stop Failed]";
    // A reply that cannot be read is a failure too, never a silent success.
    QTest::newRow("start, unreadable reply")
        << 0 << "startDaemon"
        << "not json" << ScriptedEngine::state(false, false) << "Startup Error"
        << "[-996]"
        << "[Clib response invalid, need to fix]";
}

// For the stop row, the node is first made running and online so that Stop is the action offered.
void TestHomePage::failedActionShowsTheEngineMessage() {
    QFETCH(int, kind);
    QFETCH(QString, method);
    QFETCH(QString, reply);
    QFETCH(QString, state);
    QFETCH(QString, title);
    QFETCH(QString, code);
    QFETCH(QString, message);
    ScriptedBridge scripted;
    scripted.engine.setDefault(method.toUtf8().constData(), reply);
    scripted.engine.setDefault("state", state);
    useBridges(&scripted.bridge, nullptr);
    Page page = home();
    QVERIFY(page);
    if (kind == 1)
        scripted.bridge.updateEdgeExeState(true, true);

    cardState()->_onAction(StateNodeStatusCard::ActionKind(kind));
    // busy is already true when _onAction returns, before any reply. Once the sheet is up it must
    // be false again and the loading dialog must be gone.
    QVERIFY(NodeState::instance().busy());
    QTRY_VERIFY(QmlTree::find(root, "ErrorSheet"));
    QVERIFY(!NodeState::instance().busy());
    QVERIFY(!QmlTree::find(root, "CustomLoadingDialog"));
    const QStringList texts = sheetTexts("ErrorSheet");
    QVERIFY2(texts.contains(title), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains(code), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains(message), qPrintable(texts.join(" | ")));
}

// This test uses a default DaemonBridge, so the run's real engine is involved. The broken file is
// written after loadDaemonConfig and the start is made by a real click. The sheet must carry -992
// and a message that begins with the mapped text and names config.toml.
void TestHomePage::failedStartShowsTheMappedMessage() {
    // The real engine refuses to start over a node configuration that is not TOML.
    DaemonBridge bridge;
    bridge.setRetryDelay(50ms);
    bridge.setNodeState(&NodeState::instance());
    runTask(bridge.loadDaemonConfig());
    writeFile(nodeConfigPath(), "this = = is not toml [\n");
    useBridges(&bridge, nullptr);
    Page page = home();
    QVERIFY(page);

    QmlTree::click(QmlTree::find(root, "StartButton"));
    QTRY_VERIFY_WITH_TIMEOUT(QmlTree::find(root, "ErrorSheet"), 15000);
    const QStringList texts = sheetTexts("ErrorSheet");
    QVERIFY2(texts.contains("Startup Error"), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains("[-992]"), qPrintable(texts.join(" | ")));
    // The mapped message, then the engine's own, which names the file.
    QVERIFY2(std::any_of(texts.begin(), texts.end(),
                         [](const QString &text) {
                             return text.startsWith(
                                        "[Node config is invalid, check the configuration file (") &&
                                    text.contains("config.toml");
                         }),
             qPrintable(texts.join(" | ")));
    // A failed start leaves the status at Pending connection.
    QCOMPARE(QmlTree::text(root, "statusText"), QStringLiteral("Node status:Pending connection"));
}

// A local network is started and its IP limit set through the control endpoint. The locator is
// then pointed at the network, the config written and loaded again, so the start uses the new
// address.
void TestHomePage::ipLimitShowsItsOwnSheet() {
    // A network that refuses every node of this IP address.
    DevnetProcess devnet;
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    HttpProbe http;
    QCOMPARE(http.send("POST", devnet.base() + "/control/ip-limit", R"({"limit": 0})").status, 200);
    DaemonBridge bridge;
    bridge.setNodeState(&NodeState::instance());
    runTask(bridge.loadDaemonConfig());
    bridge.cfgs().setLocatorURL(devnet.base() + QStringLiteral("/ap/hk-1"));
    QVERIFY(runTask(bridge.writeDaemonCfgs()).ok());
    runTask(bridge.loadDaemonConfig());
    useBridges(&bridge, nullptr);
    Page page = home();
    QVERIFY(page);

    QmlTree::click(QmlTree::find(root, "StartButton"));
    QTRY_VERIFY_WITH_TIMEOUT(QmlTree::find(root, "ErrorSheet"), 20000);
    const QStringList texts = sheetTexts("ErrorSheet");
    QVERIFY2(texts.contains("[1203]"), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains("The IP address exceeds the limit"), qPrintable(texts.join(" | ")));
    // The IP sheet is shown by its own helper, never by the common error helper. lastError must
    // also contain the card's ipLimitText.
    QVERIFY(DialogIP5ErrorHelper::instance()->isShowing());
    QVERIFY(!DialogCommonErrorHelper::instance()->isShowing());
    QVERIFY(NodeState::instance().lastError().contains(StateNodeStatusCard::ipLimitText));
    // The node runs but cannot come online.
    QCOMPARE(QmlTree::text(root, "statusText"), QStringLiteral("Node status:Reconnecting"));

    // Closing the sheet clears the IP error.
    QmlTree::click(QmlTree::find(QmlTree::find(root, "ErrorSheet"), "closeIcon"));
    QTRY_VERIFY(!QmlTree::find(root, "ErrorSheet"));
    QCOMPARE(NodeState::instance().lastError(), QString());

    // The daemon really runs after this test. It is stopped here, and the stop must be verified
    // before the next slot.
    const DaemonRunResult stopped = runTask(bridge.stopDaemon());
    QVERIFY2(stopped.verified, qPrintable(stopped.reply.text));
}

// The locator points at an address where no access point answers. Within 20 s the start must end
// without an error sheet, with busy false, the status Reconnecting and the button offering Stop.
void TestHomePage::startWithoutNetworkShowsReconnecting() {
    // The engine starts, but no access point answers: the node cannot come online in time.
    DaemonBridge bridge;
    bridge.setRetryDelay(200ms);
    bridge.setNodeState(&NodeState::instance());
    runTask(bridge.loadDaemonConfig());
    bridge.cfgs().setLocatorURL(QStringLiteral("http://127.0.0.1:9/ap/hk-1"));
    QVERIFY(runTask(bridge.writeDaemonCfgs()).ok());
    runTask(bridge.loadDaemonConfig());
    useBridges(&bridge, nullptr);
    Page page = home();
    QVERIFY(page);

    QmlTree::click(QmlTree::find(root, "StartButton"));
    QTRY_VERIFY(NodeState::instance().busy());
    QTRY_VERIFY_WITH_TIMEOUT(!NodeState::instance().busy(), 20000);
    QVERIFY(!QmlTree::find(root, "CustomLoadingDialog"));
    QVERIFY(!QmlTree::find(root, "ErrorSheet"));
    QCOMPARE(QmlTree::text(root, "statusText"), QStringLiteral("Node status:Reconnecting"));
    QCOMPARE(QmlTree::text(root, "startButtonText"), QStringLiteral("Stop Earning"));

    const DaemonRunResult stopped = runTask(bridge.stopDaemon());
    QVERIFY2(stopped.verified, qPrintable(stopped.reply.text));
}

// The bridge is built without loadDaemonConfig. The start must fail inside the bridge with code
// 1104 and close the loading dialog. startDaemon must never reach the scripted engine.
void TestHomePage::bridgeFailureClosesTheIndicator() {
    // A bridge whose configuration never loaded cannot even build the start order.
    ScriptedEngine engine;
    IsolateCallAgent agent{ScriptedEngine::path()};
    NativeL2 native{&agent};
    DaemonBridge bridge{native};
    useBridges(&bridge, nullptr);
    Page page = home();
    QVERIFY(page);

    cardState()->_onAction(StateNodeStatusCard::Start);
    QTRY_VERIFY(QmlTree::find(root, "ErrorSheet"));
    QVERIFY(!NodeState::instance().busy());
    QVERIFY(!QmlTree::find(root, "CustomLoadingDialog"));
    const QStringList texts = sheetTexts("ErrorSheet");
    QVERIFY2(texts.contains("[1104]"), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains("[the node configuration has not been loaded]"), qPrintable(texts.join(" | ")));
    QCOMPARE(engine.count("startDaemon"), 0);
}

// hold(true) keeps the scripted engine from answering, so the first start stays in flight while
// more presses are tried.
void TestHomePage::repeatedPressesRunOneAction() {
    ScriptedBridge scripted;
    scripted.engine.setDefault("startDaemon", ScriptedEngine::ok());
    scripted.engine.setDefault("state", ScriptedEngine::state(true, true));
    useBridges(&scripted.bridge, nullptr);
    Page page = home();
    QVERIFY(page);
    scripted.engine.hold(true);

    QQuickItem *button = QmlTree::find(root, "StartButton");
    QmlTree::click(button);
    // waiting() reaching 1 shows that exactly one engine request is held.
    QTRY_COMPARE(scripted.engine.waiting(), 1);
    // The waiting indicator covers the page; presses through it or from code change nothing.
    QTRY_VERIFY(QmlTree::find(root, "CustomLoadingDialog"));
    QVERIFY(QmlTree::texts(QmlTree::find(root, "CustomLoadingDialog")).contains("Loading..."));
    QmlTree::click(button);
    cardState()->_onAction(StateNodeStatusCard::Start);
    cardState()->_onAction(StateNodeStatusCard::Stop);
    // The single hosted dialog is the loading indicator, so the extra click and both direct
    // _onAction calls opened nothing.
    QCOMPARE(DialogHost::instance()->count(), 1);

    // The action ends after the indicator has gone (its last step stores that the member is
    // earning): the next press is taken only from then on, however long that step takes.
    scripted.engine.hold(false);
    // actionRunning, not the dialog's absence, marks when the next press is taken. The counts then
    // show one startDaemon and no stopDaemon from all the presses made while held.
    QTRY_VERIFY(!cardState()->actionRunning());
    QVERIFY(!NodeState::instance().busy());
    QTRY_VERIFY(!QmlTree::find(root, "CustomLoadingDialog"));
    QCOMPARE(scripted.engine.count("startDaemon"), 1);
    QCOMPARE(scripted.engine.count("stopDaemon"), 0);
    QVERIFY(!QmlTree::find(root, "ErrorSheet"));
    QCOMPARE(QmlTree::text(root, "statusText"), QStringLiteral("Node status:Normal"));
    QCOMPARE(QmlTree::text(root, "startButtonText"), QStringLiteral("Stop Earning"));

    // Once the action has ended the next press runs.
    scripted.engine.setDefault("stopDaemon", ScriptedEngine::ok());
    scripted.engine.setDefault("state", ScriptedEngine::state(false, false));
    // With the state now scripted as stopped, a single click runs one stop; startDaemon stays at
    // 1.
    QmlTree::click(button);
    QTRY_COMPARE(scripted.engine.count("stopDaemon"), 1);
    QTRY_COMPARE(QmlTree::text(root, "startButtonText"), QStringLiteral("Start Earning"));
    QTRY_VERIFY(!cardState()->actionRunning());
    QVERIFY(!NodeState::instance().busy());
    QCOMPARE(scripted.engine.count("startDaemon"), 1);
}

// MinerBridge is built over the scripted bridge and registered, so the node id learned by the
// bridge can reach the poller.
void TestHomePage::edgeStateLearnsTheNodeId() {
    ScriptedBridge scripted;
    MinerBridge miner(&scripted.bridge);
    useBridges(&scripted.bridge, &miner);
    Page page = home();
    QVERIFY(page);
    QVERIFY(!QmlTree::find(root, "NodeDriverId")->isVisible());

    // The node received its identity token since the configuration was loaded.
    const QByteArray token = R"({"node_id":"n-home-1","area_id":"asia-hk"})";
    // The token is the base64 of a JSON object holding node_id and area_id. It is written after
    // the config was loaded, so the bridge must read the file again to learn the id.
    writeFile(nodeConfigPath(), "[Basic]\nToken = \"" + token.toBase64() + "\"\n");

    // Running but offline: nothing learned yet.
    scripted.bridge.updateEdgeExeState(true, false);
    // While the node is offline the id stays empty, even after 50 ms.
    QTest::qWait(50);
    QCOMPARE(GlobalService::instance().nodeId(), QString());

    // Going online makes the id, the area and the raw base64 token reach the poller, and the id is
    // shown. The node-info link is nodeInfoURL with the id appended.
    scripted.bridge.updateEdgeExeState(true, true);
    QTRY_COMPARE(GlobalService::instance().nodeId(), QStringLiteral("n-home-1"));
    QCOMPARE(miner.nodeId, QStringLiteral("n-home-1"));
    QCOMPARE(miner.areaId, QStringLiteral("asia-hk"));
    QCOMPARE(miner.token, QString::fromLatin1(token.toBase64()));
    QTRY_VERIFY(QmlTree::find(root, "NodeDriverId")->isVisible());
    QCOMPARE(QmlTree::text(root, "nodeIdText"), QStringLiteral("ID: n-home-1"));
    QCOMPARE(cardState()->nodeInfoUrl(), scripted.bridge.cfgs().nodeInfoURL() + "n-home-1");
    // The poller was asked at once (it has no server here, so the poll ends quickly).
    QTRY_VERIFY(!miner.isPulling());
}

// The toast names the method only when the record says the crash happened inside an engine call.
void TestHomePage::lastRunCrashToldOnce_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("toast");
    QTest::newRow("inside an engine call")
        << QStringLiteral("startDaemon")
        << QStringLiteral("Halvo Network closed unexpectedly last time (the node engine failed during "
                          "startDaemon). Your settings and logs are kept.");
    QTest::newRow("outside any engine call")
        << QString()
        << QStringLiteral("Halvo Network closed unexpectedly last time. Your settings and logs are kept.");
}

// The notice is set before any page loads, and the tip is closed first so showing() reflects only
// the page. The inner block frees the first page before the second one loads.
void TestHomePage::lastRunCrashToldOnce() {
    QFETCH(QString, method);
    QFETCH(QString, toast);
    ScriptedBridge scripted;
    useBridges(&scripted.bridge, nullptr);
    // What the start-up read from the marker of the run before.
    LastRunCrash::Record record;
    record.signal = 11;
    record.signalName = QStringLiteral("SIGSEGV");
    record.inEngine = !method.isEmpty();
    record.method = method;
    LastRunCrash::setNotice(record);
    DialogTipHelper::instance()->close();
    {
        Page page = home();
        QVERIFY(page);
        QVERIFY(DialogTipHelper::instance()->showing());
        QCOMPARE(DialogTipHelper::instance()->title(), QStringLiteral("Closed unexpectedly"));
        QCOMPARE(DialogTipHelper::instance()->msg(), toast);
    }
    // A later home page of the same run says nothing more.
    DialogTipHelper::instance()->close();
    Page again = home();
    QVERIFY(again);
    QVERIFY(!DialogTipHelper::instance()->showing());
}

// accountListenerRegistered must be true before the account is set, or the notify below would
// reach no listener.
void TestHomePage::railBadgesAndClicks() {
    ScriptedBridge scripted;
    MinerBridge miner(&scripted.bridge);
    useBridges(&scripted.bridge, &miner);
    Page page = home();
    QVERIFY(page);
    IndexPageState *state = pageState();
    QVERIFY(state);
    QTRY_VERIFY(state->accountListenerRegistered());

    auto badge = [this](int index) {
        return QmlTree::find(QmlTree::find(root, QStringLiteral("railItem%1").arg(index)), "badge")
            ->isVisible();
    };
    // Not bound: the identity-code badge shows until an account arrives.
    QVERIFY(badge(1));
    // Setting account and notifying with its key hides the binding badge at index 1 without any
    // wait.
    miner.minerInfo.account = QStringLiteral("ada@example.net");
    miner.minerInfo.notify(QStringLiteral("account"));
    QVERIFY(!badge(1));

    // The 4th testnet badge goes for good after one visit.
    QVERIFY(badge(6));
    QmlTree::click(QmlTree::find(root, "railItem6"));
    QCOMPARE(state->pageIndex(), 6);
    QTRY_COMPARE(contentPage(), QStringLiteral("T4Page"));
    QVERIFY(!badge(6));
    // The visit is stored under openT41Key and waited for with QTRY; the badge's later absence on
    // a new page rests on this stored value.
    QTRY_COMPARE(PreferencesHelper::getBool(IndexPageState::openT41Key), std::optional<bool>(true));

    const QList<QPair<int, QString>> pages{
        {2, "PageLogs"}, {3, "PageSettingPage"}, {1, "PageBinding"}, {0, "PageInfo"}};
    // Each rail index maps to a page known by objectName, and the clicked rail item must also
    // report selected.
    for (const auto &[index, name] : pages) {
        QmlTree::click(QmlTree::find(root, QStringLiteral("railItem%1").arg(index)));
        QTRY_COMPARE(contentPage(), name);
        QVERIFY(QmlTree::find(root, QStringLiteral("railItem%1").arg(index))->property("selected").toBool());
    }
    // The placeholder pages show their title in the current language.
    QmlTree::click(QmlTree::find(root, "railItem2"));
    QTRY_COMPARE(QmlTree::text(root, "pageTitle"), QStringLiteral("Log"));

    // The logo and the community icons open their addresses in the browser.
    QList<QUrl> opened;
    // The opener is replaced so that clicks record URLs instead of launching a browser. It is
    // cleared with an empty function afterwards.
    UrlLauncher::setOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    for (const char *name : {"railLogo", "social_discord", "social_telegram", "social_twitter"})
        QmlTree::click(QmlTree::find(root, QString::fromLatin1(name)));
    UrlLauncher::setOpener({});
    const ClientAddresses &addresses = ClientAddresses::current();
    // The logo opens the official site; Discord goes through state->discordUrl(), which here
    // equals the built-in address.
    QCOMPARE(opened, (QList<QUrl>{QUrl(addresses.officialSiteURL), QUrl(state->discordUrl()),
                                  QUrl(addresses.telegramURL), QUrl(addresses.twitterURL)}));
    QCOMPARE(state->discordUrl(), addresses.discordURL); // no back end here: the built-in invite

    // A new home page remembers the visit.
    page.reset();
    page = home();
    QVERIFY(page);
    QVERIFY(!badge(6));
}

void TestHomePage::languageSwitch() {
    ScriptedBridge scripted;
    useBridges(&scripted.bridge, nullptr);
    Page page = home();
    QVERIFY(page);
    QCOMPARE(QmlTree::text(root, "startButtonText"), QStringLiteral("Start Earning"));
    QCOMPARE(QmlTree::find(root, "languageFlag")->property("name").toString(), QStringLiteral("flag_en.png"));

    // locale() goes to 1 along with the Chinese texts and flag, and back to 0 along with the
    // English ones.
    QmlTree::click(QmlTree::find(root, "languageSwitch"));
    QTRY_COMPARE(LocaleController::instance()->locale(), 1);
    QTRY_COMPARE(QmlTree::text(root, "startButtonText"), QStringLiteral("开始赚取收益"));
    QCOMPARE(QmlTree::text(root, "statusText"), QStringLiteral("节点状态：待连接"));
    QCOMPARE(QmlTree::find(root, "languageFlag")->property("name").toString(), QStringLiteral("flag_cn.png"));

    QmlTree::click(QmlTree::find(root, "languageSwitch"));
    QTRY_COMPARE(LocaleController::instance()->locale(), 0);
    QTRY_COMPARE(QmlTree::text(root, "startButtonText"), QStringLiteral("Start Earning"));
}

// reset() leaves only the built-in logCleaner. Four chores are added after it, and two of them
// fail. One throws from a plain lambda before any task exists; the other throws inside its
// coroutine.
void TestHomePage::choresRunOncePerTick() {
    HomeHousekeeping *chores = HomeHousekeeping::instance();
    chores->reset();
    QCOMPARE(chores->choreNames(), QStringList{QStringLiteral("logCleaner")});
    int runs = 0;
    int after = 0;
    chores->addChore(QStringLiteral("counter"), [&runs] {
        ++runs;
        return finished();
    });
    chores->addChore(QStringLiteral("failing at once"), []() -> QCoro::Task<> {
        throw std::runtime_error("a chore that fails before it starts");
    });
    chores->addChore(QStringLiteral("failing later"), [] { return failingChore(); });
    // after counts the runs of a chore queued behind the failing ones. Its count shows that a
    // failure does not stop later chores in the same tick.
    chores->addChore(QStringLiteral("after the failing ones"), [&after] {
        ++after;
        return finished();
    });
    // No tick subscription exists before a home page loads.
    QVERIFY(!chores->subscribed());

    ScriptedBridge scripted;
    useBridges(&scripted.bridge, nullptr);
    Page page = home();
    QVERIFY(page);
    QTRY_VERIFY(chores->subscribed());
    IndexPageState *state = pageState();
    // Leaving and returning to the dashboard five times must add no tick subscription. With a
    // second subscription, one ended gate would raise runs and after by more than one.
    auto showDashboardAgain = [&] {
        for (int round = 0; round < 5; ++round) {
            state->onRailClick(2);
            QTRY_COMPARE(contentPage(), QStringLiteral("PageLogs"));
            state->onRailClick(0);
            QTRY_COMPARE(contentPage(), QStringLiteral("PageInfo"));
        }
    };
    showDashboardAgain();
    // A second home page (the window rebuilt) subscribes no second time either.
    page.reset();
    page = home();
    QVERIFY(page);
    state = pageState();
    showDashboardAgain();

    // The tick's waits: 2 s once, then 30 s.
    auto nextTickWait = [this] {
        for (int i = 0; i < sleeps->count(); ++i) {
            SleepGate *gate = sleeps->gates.at(i);
            if (!gate->done &&
                (gate->ms == GlobalService::firstTickMs || gate->ms == GlobalService::tickPeriodMs))
                return i;
        }
        return -1;
    };
    const int first = nextTickWait();
    QVERIFY(first >= 0);
    QCOMPARE(sleeps->gates.at(first)->ms, GlobalService::firstTickMs);
    // Ending the firstTickMs gate runs exactly one tick. tick() is then 1 and each counting chore
    // ran once, though the dashboard was shown many times.
    sleeps->end(first);
    QCOMPARE(GlobalService::instance().tick(), 1);
    QCOMPARE(runs, 1);
    QCOMPARE(after, 1);

    showDashboardAgain();
    const int second = nextTickWait();
    // The following gate waits tickPeriodMs, and ending it runs the second tick.
    QCOMPARE(sleeps->gates.at(second)->ms, GlobalService::tickPeriodMs);
    sleeps->end(second);
    QCOMPARE(GlobalService::instance().tick(), 2);
    QCOMPARE(runs, 2);
    QCOMPARE(after, 2);
    // reset() removes the added chores, whose lambdas hold references to the locals runs and
    // after.
    chores->reset();
}

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
