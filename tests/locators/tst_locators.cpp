// The access points: colours, the measurement with its sorting and failure counting, the
// automatic switch and its rules, the manual choice with its refusals, the error view and the
// one dialog at a time. The real engine measures the local network's access points; the
// scripted engine gives the replies the real one cannot (malformed lists, exact latencies, a
// node that runs offline).
#include "bridge/DaemonBridge.h"
#include "core/ServiceRegistry.h"
#include "http/HTTPService.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "kit/KitClock.h"
#include "pages/home/locators/DialogLatencySelectHelper.h"
#include "pages/home/locators/LatencyDataProvider.h"
#include "pages/home/locators/LocatorsListState.h"
#include "platform/ConnectivityUtils.h"
#include "services/LangTranslations.h"
#include "startup/AppWiring.h"
#include "store/PreferencesHelper.h"

#include "DevnetFixture.h"
#include "HomeTestSupport.h"
#include "QmlTree.h"
#include "QuickViewFixture.h"
#include "RunTask.h"
#include "ScriptedEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

using HomeTestSupport::ScriptedBridge;

namespace {

QString list(std::initializer_list<std::pair<const char *, int>> entries) {
    QJsonArray out;
    for (const auto &[locator, timeout] : entries)
        out.push_back(QJsonObject{{"locator", locator}, {"timeout", timeout}});
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// The methods the scripted engine was asked, in order, from request `from` on.
QStringList methods(ScriptedEngine &engine, int from = 0) {
    QStringList out;
    for (int i = from; i < engine.requestCount(); ++i)
        out << QJsonDocument::fromJson(engine.request(i).toUtf8()).object().value("method").toString();
    return out;
}

// The access point of the configuration the scripted engine was last asked to merge, "" for none.
QString mergedLocator(ScriptedEngine &engine) {
    QString found;
    for (int i = 0; i < engine.requestCount(); ++i) {
        const QJsonObject request = QJsonDocument::fromJson(engine.request(i).toUtf8()).object();
        if (request.value("method").toString() != "mergeConfig")
            continue;
        const QJsonObject params =
            QJsonDocument::fromJson(request.value("JSONParams").toString().toUtf8()).object();
        static const QRegularExpression line(QStringLiteral("LocatorURL\\s*=\\s*\"([^\"]*)\""));
        found = line.match(params.value("config").toString()).captured(1);
    }
    return found;
}

QCoro::Task<bool> networkUp() {
    co_return co_await ConnectivityUtils::pingOnce(QStringLiteral("127.0.0.1"));
}

QCoro::Task<bool> networkDown() {
    co_return co_await ConnectivityUtils::pingOnce(QString());
}

QCoro::Task<> noWait(int) {
    co_return;
}

void setAuto(bool on) {
    runTask(PreferencesHelper::setBool(LatencyDataProvider::autoKey, on));
}

QString errorsOf(const QList<QQmlError> &errors) {
    QStringList out;
    for (const QQmlError &e : errors)
        out << e.toString();
    return out.join('\n');
}

} // namespace

class TestLocators : public QObject {
    Q_OBJECT

    DevnetFixture _devnet;
    std::unique_ptr<DaemonBridge> _real;
    QuickViewFixture _view;
    QTemporaryDir _prefsDir;

    // A fresh preferences file: automatic selection as it is before the member touched it.
    void freshPreferences() {
        PreferencesHelper::close();
        const QString path = _prefsDir.filePath(QStringLiteral("prefs.json"));
        QFile::remove(path);
        PreferencesHelper::init(path);
    }

    QString ap(const char *name) const { return _devnet.base() + QStringLiteral("/ap/") + name; }
    void delay(const char *name, int ms, bool down = false) {
        _devnet.control(QStringLiteral("/control/locator"),
                        {{"name", name}, {"delay_ms", ms}, {"down", down}});
    }
    // The real bridge configured at `name`, written to the engine's configuration as well.
    void configure(const char *name) {
        _real->cfgs().setLocatorURL(ap(name));
        runTask(_real->writeDaemonCfgs());
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void latencyColour_data();
    void latencyColour();
    void measuresSortedAndShowsTheConfiguredOne();
    void automaticSwitch_data();
    void automaticSwitch();
    void switchRules_data();
    void switchRules();
    void offlineSwitchWritesBeforeRestart();
    void unusableRepliesChangeNothing_data();
    void unusableRepliesChangeNothing();
    void errorViewFromTheSecondFailure();
    void manualChoice_data();
    void manualChoice();
    void oneDialogAtATime();
};

void TestLocators::initTestCase() {
    LangTranslations::instance();
    freshPreferences();
    AppWiring::install();
    const QString why = _devnet.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    HTTPService::setApiUrl(_devnet.rest());
    KitClock::setSleep(&noWait);
    _real = std::make_unique<DaemonBridge>();
    runTask(_real->loadDaemonConfig());
    ServiceRegistry::use<DaemonBridge>(_real.get());
    QVERIFY(_view.open(QSize(960, 720)));
}

void TestLocators::init() {
    _devnet.control(QStringLiteral("/control/reset"), {});
    freshPreferences();
    LatencyDataProvider::setNetworkCheck(&networkUp);
    configure("hk-1");
}

void TestLocators::cleanup() {
    DialogHost::instance()->closeAll();
    DialogTipHelper::instance()->close();
    ServiceRegistry::remove<LatencyDataProvider>();
    LatencyDataProvider::setNetworkCheck({});
}

void TestLocators::cleanupTestCase() {
    _view.close();
    ServiceRegistry::use<DaemonBridge>(nullptr);
    _real.reset();
    KitClock::setSleep({});
    _devnet.stop();
}

void TestLocators::latencyColour_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("0") << 0 << LatencyDataProvider::green;
    QTest::newRow("100") << 100 << LatencyDataProvider::green;
    QTest::newRow("101") << 101 << LatencyDataProvider::yellow;
    QTest::newRow("400") << 400 << LatencyDataProvider::yellow;
    QTest::newRow("401") << 401 << LatencyDataProvider::red;
    QTest::newRow("unreachable") << 9999 << LatencyDataProvider::red;
}

void TestLocators::latencyColour() {
    QFETCH(int, ms);
    QFETCH(QColor, colour);
    QCOMPARE(LatencyDataProvider::latencyColor(ms), colour);
}

// The engine times the local network's six access points; the list comes sorted, the pill shows
// the configured one, and a running-online check is not needed for a fast configured one.
void TestLocators::measuresSortedAndShowsTheConfiguredOne() {
    delay("hk-1", 200);
    delay("fra-1", 10);
    configure("sg-1");
    LatencyDataProvider provider(_real.get());
    runTask(provider.fetchLatencyData());
    const QVariantList rows = provider.dataList();
    QCOMPARE(rows.size(), 6);
    QStringList order;
    for (int i = 0; i < rows.size(); ++i) {
        order << rows[i].toMap()["locator"].toString().section('/', -1);
        if (i > 0)
            QVERIFY(rows[i - 1].toMap()["timeout"].toLongLong() <= rows[i].toMap()["timeout"].toLongLong());
    }
    QCOMPARE(order, (QStringList{"fra-1", "sg-1", "hk-1", "us-west-1", "sao-1", "syd-1"}));
    QCOMPARE(rows.last().toMap()["timeout"].toLongLong(), 9999); // down: unreachable
    const QVariantMap current = provider.currentTimeMap();
    QCOMPARE(current["locator"].toString(), ap("sg-1"));
    QCOMPARE(current["color"].value<QColor>(),
             LatencyDataProvider::latencyColor(current["time"].toLongLong()));
    QCOMPARE(_real->cfgs().locatorURL(), ap("sg-1")); // below 100 ms: nothing to improve
}

// A slow configured access point on a stopped node, against the real engine: moved to the
// fastest one (written to the node's configuration) unless automatic selection is off, the
// network is down, or the fastest one is itself red.
void TestLocators::automaticSwitch_data() {
    QTest::addColumn<bool>("autoOn");
    QTest::addColumn<bool>("network");
    QTest::addColumn<int>("fastestDelay");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("pill"); // access point the pill shows afterwards
    QTest::newRow("switched") << true << true << 10 << true << "fra-1";
    QTest::newRow("automatic selection off") << false << true << 10 << false << "sao-1";
    QTest::newRow("network down") << true << false << 10 << false << "fra-1";
    QTest::newRow("fastest is red") << true << true << 420 << false << "sao-1";
}

void TestLocators::automaticSwitch() {
    QFETCH(bool, autoOn);
    QFETCH(bool, network);
    QFETCH(int, fastestDelay);
    QFETCH(bool, moved);
    QFETCH(QString, pill);
    for (const char *name : {"hk-1", "sg-1", "us-west-1"})
        delay(name, 0, true);
    delay("fra-1", fastestDelay);
    delay("sao-1", 700);
    configure("sao-1");
    setAuto(autoOn);
    LatencyDataProvider::setNetworkCheck(network ? &networkUp : &networkDown);
    LatencyDataProvider provider(_real.get());
    runTask(provider.fetchLatencyData());
    QCOMPARE(provider.currentTimeMap()["locator"].toString(), ap(pill.toUtf8().constData()));
    const QString configured = moved ? ap("fra-1") : ap("sao-1");
    QCOMPARE(_real->cfgs().locatorURL(), configured);
    if (moved) { // on disk as well: the reload reads it back
        runTask(_real->loadDaemonConfig());
        QCOMPARE(_real->cfgs().locatorURL(), configured);
        QCOMPARE(PreferencesHelper::getBool(LatencyDataProvider::autoKey), std::optional<bool>(true));
    }
}

// Exact latencies and node states from the scripted engine: the limit of 100 ms, equal
// latencies in the engine's order, and a working node that is never moved.
void TestLocators::switchRules_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("target"); // "" when no switch
    const QString tie = list({{"c", 100}, {"x", 50}, {"y", 50}});
    QTest::newRow("100 ms offline") << tie << true << false << "x";
    QTest::newRow("stopped node") << tie << false << false << "x";
    QTest::newRow("99 ms offline") << list({{"c", 99}, {"x", 50}}) << true << false << "";
    QTest::newRow("online and running") << list({{"c", 900}, {"x", 50}}) << true << true << "";
    QTest::newRow("fastest at 400") << list({{"c", 900}, {"x", 400}}) << false << false << "x";
    QTest::newRow("fastest at 401") << list({{"c", 900}, {"x", 401}}) << false << false << "";
}

void TestLocators::switchRules() {
    QFETCH(QString, reply);
    QFETCH(bool, running);
    QFETCH(bool, online);
    QFETCH(QString, target);
    ScriptedBridge f;
    f.bridge.cfgs().setLocatorURL("c");
    f.engine.setDefault("checkLocators", ScriptedEngine::ok(reply));
    f.engine.setDefault("state", ScriptedEngine::state(running, online));
    ServiceRegistry::use<DaemonBridge>(&f.bridge);
    LatencyDataProvider provider(&f.bridge);
    runTask(provider.fetchLatencyData());
    ServiceRegistry::use<DaemonBridge>(_real.get());
    QCOMPARE(mergedLocator(f.engine), target);
    QCOMPARE(f.engine.count("mergeConfig"), target.isEmpty() ? 0 : 1);
    if (reply.contains("\"y\""))
        QCOMPARE(provider.dataList()[1].toMap()["locator"].toString(), QStringLiteral("y"));
}

// The node runs offline: the new access point is written before the node is restarted.
void TestLocators::offlineSwitchWritesBeforeRestart() {
    ScriptedBridge f;
    f.bridge.cfgs().setLocatorURL("c");
    f.engine.setDefault("checkLocators", ScriptedEngine::ok(list({{"c", 300}, {"x", 20}})));
    f.engine.setDefault("state", ScriptedEngine::state(true, false));
    f.engine.push("state", ScriptedEngine::state(true, false)); // the switch's own check
    f.engine.push("state", ScriptedEngine::state(true, false)); // first restart round
    f.engine.push("state", ScriptedEngine::state(true, true));  // back online
    const int from = f.engine.requestCount();
    // The restart is the node's life service's, on the run's bridge: this one.
    ServiceRegistry::use<DaemonBridge>(&f.bridge);
    LatencyDataProvider provider(&f.bridge);
    runTask(provider.fetchLatencyData());
    ServiceRegistry::use<DaemonBridge>(_real.get());
    QStringList calls = methods(f.engine, from);
    calls.removeAll("loadConfig"); // the reload is not waited for
    QCOMPARE(calls, (QStringList{"checkLocators", "state", "mergeConfig", "state", "restart", "state"}));
    QCOMPARE(mergedLocator(f.engine), QStringLiteral("x"));
}

void TestLocators::unusableRepliesChangeNothing_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("rows"); // the list afterwards
    QTest::newRow("null") << "null" << 2;
    QTest::newRow("not JSON") << "{oops" << 2;
    QTest::newRow("data not a list") << ScriptedEngine::ok(R"({"list":[]})") << 2;
    QTest::newRow("data missing") << QString(R"({"code":0,"msg":"success"})") << 2;
    QTest::newRow("entry without timeout") << ScriptedEngine::ok(R"([{"locator":"c"}])") << 2;
    QTest::newRow("empty list") << ScriptedEngine::ok("[]") << 0;
    QTest::newRow("configured absent") << ScriptedEngine::ok(list({{"z", 500}})) << 1;
}

// After a good cycle, an unusable reply leaves the list and the pill as they were; a good list
// without the configured access point replaces the list and keeps the pill, with no switch.
void TestLocators::unusableRepliesChangeNothing() {
    QFETCH(QString, reply);
    QFETCH(int, rows);
    ScriptedBridge f;
    f.bridge.cfgs().setLocatorURL("c");
    f.engine.setDefault("state", ScriptedEngine::state(false, false));
    f.engine.push("checkLocators", ScriptedEngine::ok(list({{"c", 60}, {"x", 20}})));
    f.engine.push("checkLocators", reply);
    LatencyDataProvider provider(&f.bridge);
    runTask(provider.fetchLatencyData());
    runTask(provider.fetchLatencyData());
    QCOMPARE(provider.dataList().size(), rows);
    QCOMPARE(provider.currentTimeMap()["time"].toInt(), 60);
    QVERIFY(provider.exceptionMap().isEmpty());
    QCOMPARE(f.engine.count("mergeConfig"), 0);
}

// One failure shows nothing; the second in a row puts the engine's code and message into the
// list's error view; a success removes it. The view shows them as the engine gave them.
void TestLocators::errorViewFromTheSecondFailure() {
    ScriptedBridge f;
    f.bridge.cfgs().setLocatorURL("c");
    f.engine.setDefault("state", ScriptedEngine::state(true, true));
    ServiceRegistry::use<DaemonBridge>(&f.bridge);
    auto view = std::unique_ptr<QQuickItem>(
        _view.create("import Halvo.Home\nimport Halvo.Kit\nItem { width: 960; height: 720\n"
                     "  LatencyView { objectName: 'pill'; x: 40; y: 20; width: 400; height: 32 }\n"
                     "  KitOverlay { anchors.fill: parent } }",
                     QStringLiteral("locators_error_view.qml")));
    QVERIFY2(view, qPrintable(errorsOf(_view.errors)));
    LatencyDataProvider *provider = LatencyDataProvider::shared();
    QVERIFY(provider != nullptr);
    f.engine.push("checkLocators", ScriptedEngine::ok(list({{"c", 150}})));
    f.engine.pushTimes("checkLocators", ScriptedEngine::fail(-984, "cannot fetch <b>list</b>"), 3);
    f.engine.push("checkLocators", ScriptedEngine::ok(list({{"c", 80}})));

    runTask(LatencyDataProvider::fetchShared());
    QCOMPARE(QmlTree::text(view.get(), "latencyText"), QStringLiteral("150ms"));
    runTask(LatencyDataProvider::fetchShared());
    QVERIFY(provider->exceptionMap().isEmpty());
    runTask(LatencyDataProvider::fetchShared());
    QCOMPARE(provider->exceptionMap()["code"].toInt(), -984);
    QmlTree::click(QmlTree::find(view.get(), "latencyTap"));
    QTRY_VERIFY(QmlTree::find(view.get(), "locatorsError") != nullptr);
    QTRY_VERIFY(QmlTree::find(view.get(), "locatorsError")->isVisible());
    QCOMPARE(QmlTree::text(view.get(), "errorCode"), QStringLiteral("-984"));
    QCOMPARE(QmlTree::text(view.get(), "errorMsg"), QStringLiteral("cannot fetch <b>list</b>"));
    runTask(LatencyDataProvider::fetchShared()); // a third failure keeps it
    QCOMPARE(provider->exceptionMap()["code"].toInt(), -984);
    runTask(LatencyDataProvider::fetchShared());
    QVERIFY(provider->exceptionMap().isEmpty());
    QTRY_VERIFY(!QmlTree::find(view.get(), "locatorsError")->isVisible());
    QVERIFY(QmlTree::find(view.get(), "locatorsNormal")->isVisible());
    QCOMPARE(QmlTree::text(view.get(), "latencyText"), QStringLiteral("80ms"));
    view.reset();
    QVERIFY(LatencyDataProvider::shared() == nullptr); // the pill took its provider with it
    ServiceRegistry::use<DaemonBridge>(_real.get());
}

// The list's Confirm against the real engine with the node stopped: the refusals leave the
// dialog open with a warning; a moved switch stores only itself; a faster access point is
// written and, the node not running, the restart failure is told.
void TestLocators::manualChoice_data() {
    QTest::addColumn<QString>("pick"); // row to tap by access point, "" for none
    QTest::addColumn<bool>("moveSwitch");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("configured"); // afterwards
    QTest::addColumn<bool>("dialogOpen");
    QTest::newRow("nothing picked") << "" << false << "Please select another node"
                                    << "us-west-1" << true;
    QTest::newRow("the configured one") << "us-west-1" << false << "Please select another node"
                                        << "us-west-1" << true;
    QTest::newRow("red") << "sao-1" << false
                         << "The current network cannot be switched, please check the network"
                         << "us-west-1" << true;
    QTest::newRow("slower") << "fra-1" << false
                            << "Switching to a network with higher latency is not currently supported"
                            << "us-west-1" << true;
    QTest::newRow("switch moved") << "hk-1" << true << "Auto Access Point Selection Enabled"
                                  << "us-west-1" << false;
    QTest::newRow("faster")
        << "hk-1" << false
        << "Auto-restart failed. Please close the app on your phone and restart the program"
        << "hk-1" << false;
}

void TestLocators::manualChoice() {
    QFETCH(QString, pick);
    QFETCH(bool, moveSwitch);
    QFETCH(QString, message);
    QFETCH(QString, configured);
    QFETCH(bool, dialogOpen);
    delay("us-west-1", 300);
    delay("fra-1", 350);
    setAuto(false); // no automatic switch in the measurement
    configure("us-west-1");
    auto *provider = ServiceRegistry::put(std::make_unique<LatencyDataProvider>(_real.get()));
    runTask(provider->fetchLatencyData());
    QVERIFY(DialogLatencySelectHelper::showLatencyHelper(nullptr));
    LocatorsListState state;
    QCOMPARE(state.selectedLocator(), ap("us-west-1"));
    if (moveSwitch)
        state.onCheck(true);
    if (pick.isEmpty())
        state._onClick(-1);
    for (int i = 0; i < provider->dataList().size(); ++i)
        if (!pick.isEmpty() && provider->dataList()[i].toMap()["locator"] == ap(pick.toUtf8().constData()))
            state._onClick(i);
    runTask(state._onSave());
    QCOMPARE(DialogTipHelper::instance()->msg(), message);
    QCOMPARE(_real->cfgs().locatorURL(), ap(configured.toUtf8().constData()));
    QCOMPARE(DialogLatencySelectHelper::isOpen(), dialogOpen);
    QCOMPARE(PreferencesHelper::getBool(LatencyDataProvider::autoKey), std::optional<bool>(moveSwitch));
}

// A tap on the pill while the dialog is open opens no second one; after it closes, a tap opens
// it again.
void TestLocators::oneDialogAtATime() {
    auto view = std::unique_ptr<QQuickItem>(
        _view.create("import Halvo.Home\nimport Halvo.Kit\nItem { width: 960; height: 720\n"
                     "  LatencyView { objectName: 'pill'; x: 40; y: 20; width: 400; height: 32 }\n"
                     "  KitOverlay { anchors.fill: parent } }",
                     QStringLiteral("locators_one_dialog.qml")));
    QVERIFY2(view, qPrintable(errorsOf(_view.errors)));
    QVERIFY(!QmlTree::find(view.get(), "latencyPill")->isVisible()); // nothing measured yet
    runTask(LatencyDataProvider::fetchShared());
    QTRY_VERIFY(QmlTree::find(view.get(), "latencyPill")->isVisible());
    QmlTree::click(QmlTree::find(view.get(), "latencyTap"));
    QCOMPARE(DialogHost::instance()->count(), 1);
    QmlTree::click(QmlTree::find(view.get(), "latencyTap"));
    QVERIFY(!DialogLatencySelectHelper::showLatencyHelper(nullptr));
    QCOMPARE(DialogHost::instance()->count(), 1);
    QTRY_VERIFY(QmlTree::find(view.get(), "cancelButton") != nullptr);
    QmlTree::click(QmlTree::find(view.get(), "cancelButton"));
    QTRY_COMPARE(DialogHost::instance()->count(), 0);
    QVERIFY(!DialogLatencySelectHelper::isOpen());
    QmlTree::click(QmlTree::find(view.get(), "latencyTap"));
    QCOMPARE(DialogHost::instance()->count(), 1);
}

QTEST_MAIN(TestLocators)
#include "tst_locators.moc"
