// The storage pane and the migration history headless: the size range and the entry's delayed
// checks, "Save" (refusals, the node-action sheet, the write and restart through the real
// engine), the release (refusals, once a day through the engine and a local network), the
// countdown's fields, and the history rows with their delete link.
#include "bridge/DaemonBridge.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "kit/CustomToast.h"
#include "kit/DialogActionRunHelper.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "pages/setting/PageSettingLogic.h"
#include "pages/setting/storage/MigrationMeasure.h"
#include "pages/setting/storage/PageHistoryLogic.h"
#include "pages/setting/storage/PageSettingStorageLogic.h"
#include "pages/setting/storage/TimeUtils.h"
#include "platform/NativeTool.h"
#include "services/GlobalService.h"
#include "services/LangTranslations.h"
#include "services/LocaleController.h"
#include "startup/AppWiring.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"

#include "DevnetProcess.h"
#include "ManualSleeps.h"
#include "QmlTree.h"
#include "QuickViewFixture.h"
#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

using namespace std::chrono_literals;

// Shares one view and one storage pane across all its test slots, and each *_data slot supplies
// the rows of the slot with the same name. The pane, its logic and the registry live for the whole
// run, so cleanup puts the pane back on its idle storage view after each test. Tests that register
// a bridge register nullptr again before that bridge leaves scope.
class TestStoragePage : public QObject {
    Q_OBJECT

    QuickViewFixture _view;
    // Owns the whole created tree, and resetting it destroys the previous one. It is built once in
    // initTestCase and released in cleanupTestCase, before the view closes.
    std::unique_ptr<QQuickItem> _root;

    // The storage pane with the kit's overlay above it, as the settings page shows it.
    QQuickItem *pane() {
        // The QML is compiled from this inline source under the given file name. A compile or load
        // failure leaves _root null.
        _root.reset(_view.create("import Halvo.Setting\nItem { width: 960; height: 720\n"
                                 "  PageSettingStoragePage { objectName: 'storage'; anchors.fill: parent }\n"
                                 "  KitOverlay { anchors.fill: parent } }",
                                 QStringLiteral("storage_test_view.qml")));
        // Logging the fixture's errors here lets a QVERIFY on the returned null show why the pane
        // did not load.
        if (!_root)
            qWarning() << _view.errors;
        return _root.get();
    }
    // Looked up on every call, so it stays null until the pane has registered its logic.
    // initTestCase checks it once, and cleanup guards against null.
    static PageSettingStorageLogic *logic() { return ServiceRegistry::find<PageSettingStorageLogic>(); }
    // Dereferences logic() without a check, so it may only be called once the logic exists.
    static PageSettingStorageState *state() { return logic()->pageState(); }
    // An empty result stands both for no tip showing and for an empty message, so rows that expect
    // an empty tip accept either.
    static QString tip() {
        return DialogTipHelper::instance()->showing() ? DialogTipHelper::instance()->msg() : QString();
    }
    // Searches the current tree by object name, so it only sees sheets that the overlay has
    // created at the time of the call.
    QStringList sheetTexts(const char *name) {
        return QmlTree::texts(QmlTree::find(_root.get(), QString::fromLatin1(name)));
    }
    // Sets the range by hand: used capacity and upper bound.
    static void setRange(double used, double max) {
        // Written straight into the page state, which skips measurement, so neither maxFor nor the
        // disk is involved. The entry's delayed check and Save read these two values as their
        // bounds.
        state()->setUsedGB(used);
        state()->setMaxGB(max);
    }
    // A bridge with the node's configuration loaded, the one the pane uses.
    static void useBridge(DaemonBridge &bridge) {
        // The node state is attached before the configuration loads, and the bridge is registered
        // only after that, so the pane never finds this bridge without its configuration. The
        // caller must register nullptr again before this stack object is destroyed.
        bridge.setNodeState(&NodeState::instance());
        runTask(bridge.loadDaemonConfig());
        ServiceRegistry::use<DaemonBridge>(&bridge);
    }

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void bounds_data();
    void bounds();
    void sizeEntry_data();
    void sizeEntry();
    void saveRefusals_data();
    void saveRefusals();
    void countdown_data();
    void countdown();
    void releaseRefusals_data();
    void releaseRefusals();
    void refusalInChinese_data();
    void refusalInChinese();
    void saveAndReleaseThroughTheEngine();
    void historyRows_data();
    void historyRows();
    void historyDeleteLink();
    void copyPace_data();
    void copyPace();
};

// Runs once: the heartbeat variable is set before anything else is wired, preferences and the
// store are initialised before AppWiring, and the locale controller is attached to the view's
// engine before the pane is built.
void TestStoragePage::initTestCase() {
    // The network's drops after a release come with the heartbeats: quick ones here.
    qputenv("HALVO_ENGINE_HEARTBEAT_MS", "500");
    LangTranslations::instance();
    PreferencesHelper::init();
    HiveUtils::initHive();
    AppWiring::install();
    QVERIFY(_view.open(QSize(960, 720)));
    LocaleController::instance()->attachEngine(_view.engine());
    QVERIFY(pane());
    QVERIFY(logic() != nullptr);
    // The pane is the run's storage timers too.
    QCOMPARE(ServiceRegistry::find<StorageSettingsTimers>(), static_cast<StorageSettingsTimers *>(logic()));
    // Every test reads the page state, so the run waits up to 10 seconds for the pane's first load
    // to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!state()->isLoading(), 10000);
}

// Runs after each test. It closes the tip and every dialog, stops the pane's timers, cancels the
// release dialog, clears the size entry and leaves the migration history, so the next test starts
// on the storage view with nothing pending.
void TestStoragePage::cleanup() {
    DialogTipHelper::instance()->close();
    DialogHost::instance()->closeAll();
    // Null only if initTestCase failed, in which case the state calls below would dereference
    // nothing.
    if (logic()) {
        logic()->stop();
        logic()->cancelFreeDialog();
        state()->setSizeText({});
        logic()->openHistory(false);
    }
}

void TestStoragePage::cleanupTestCase() {
    // The tree goes first, while the view and its engine still exist, and the registry is cleared
    // of any bridge a test left.
    _root.reset();
    ServiceRegistry::use<DaemonBridge>(nullptr);
    _view.close();
}

// The rows expect the cap to be decided on the free space alone. When free exceeds 2048 the max is
// 2048 itself, so 5000 free with 12.5 used gives 2048. Otherwise the max is free plus used, so
// 2000 + 500 gives 2500, above the cap. 508.33333 + 12.34 is kept as 520.67, while 10.125 + 2
// stays 12.125. In the hint, a used value under 2 reads as the bare floor "2".
void TestStoragePage::bounds_data() {
    QTest::addColumn<double>("freeGB");
    QTest::addColumn<double>("usedGB");
    QTest::addColumn<double>("maxGB");
    QTest::addColumn<QString>("hint");
    QTest::newRow("12.5 used, 100 in all") << 87.5 << 12.5 << 100.0 << "12.5~100.0";
    QTest::newRow("5000 free is capped") << 5000.0 << 12.5 << 2048.0 << "12.5~2048.0";
    QTest::newRow("cap only on the free space") << 2000.0 << 500.0 << 2500.0 << "500.0~2500.0";
    QTest::newRow("two decimals") << 508.33333 << 12.34 << 520.67 << "12.34~520.67";
    QTest::newRow("three decimals kept") << 10.125 << 2.0 << 12.125 << "2.0~12.125";
    QTest::newRow("under 2 GB used") << 100.0 << 1.5 << 101.5 << "2~101.5";
    QTest::newRow("nothing measurable") << 0.0 << 0.0 << 0.0 << "2~0.0";
}

// The hint is built from the computed max, not from the row's value, so a wrong max already fails
// at the first comparison.
void TestStoragePage::bounds() {
    QFETCH(double, freeGB);
    QFETCH(double, usedGB);
    QFETCH(double, maxGB);
    QFETCH(QString, hint);
    const double max = PageSettingStorageLogic::maxFor(freeGB, usedGB);
    QCOMPARE(max, maxGB);
    QCOMPARE(PageSettingStorageLogic::hintFor(usedGB, max), hint);
}

// The entry keeps only ASCII digits and drops leading zeros, so "2a0" becomes "20" and "007"
// becomes "7". "0", letters, Chinese digits and full-width digits leave it empty. The delayed
// check then clamps the value into the bounds and shows a tip: 10 under 12.5 used becomes 13, 600
// over 520.67 becomes 520, 3000 over 2048 becomes 2048, and 1 under the floor becomes 2.
void TestStoragePage::sizeEntry_data() {
    QTest::addColumn<double>("usedGB");
    QTest::addColumn<double>("maxGB");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // the entry at once
    QTest::addColumn<QString>("checked"); // the entry after the check
    QTest::addColumn<QString>("tipText");
    const QString max = "The maximum value of storage space cannot exceed";
    const QString min = "The minimum value of storage space cannot be less than";
    QTest::newRow("empty") << 12.5 << 100.0 << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("zero") << 12.5 << 100.0 << "0"
                          << ""
                          << ""
                          << "";
    QTest::newRow("leading zeros") << 2.0 << 100.0 << "007"
                                   << "7"
                                   << "7"
                                   << "";
    QTest::newRow("letters") << 12.5 << 100.0 << "abc"
                             << ""
                             << ""
                             << "";
    QTest::newRow("letters among digits") << 12.5 << 100.0 << "2a0"
                                          << "20"
                                          << "20"
                                          << "";
    QTest::newRow("Chinese digits") << 12.5 << 100.0 << "五十"
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("full-width digits") << 12.5 << 100.0 << "５０"
                                       << ""
                                       << ""
                                       << "";
    QTest::newRow("below used") << 12.5 << 100.0 << "10"
                                << "10"
                                << "13" << min + "12.5GB";
    QTest::newRow("above max") << 12.5 << 2048.0 << "3000"
                               << "3000"
                               << "2048" << max + "2048.0GB";
    QTest::newRow("above a decimal max") << 12.34 << 520.67 << "600"
                                         << "600"
                                         << "520" << max + "520.67GB";
    QTest::newRow("below 2") << 1.0 << 100.0 << "1"
                             << "1"
                             << "2" << min + "2GB";
    QTest::newRow("in range") << 12.5 << 100.0 << "50"
                              << "50"
                              << "50"
                              << "";
}

void TestStoragePage::sizeEntry() {
    QFETCH(double, usedGB);
    QFETCH(double, maxGB);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, checked);
    QFETCH(QString, tipText);
    // Catches the delay that editSize starts, so the entry can be read both before and after its
    // check without waiting the real 2 seconds.
    ManualSleeps sleeps;
    setRange(usedGB, maxGB);
    logic()->editSize(typed);
    QCOMPARE(state()->sizeText(), shown);
    QCOMPARE(tip(), QString());
    // The check runs once its 2 seconds are over.
    QCOMPARE(sleeps.count(), 1);
    QCOMPARE(sleeps.gates.first()->ms, PageSettingStorageLogic::entryCheckDelayMs);
    // Ending the first held delay lets the check run now. The tip and the clamped value appear
    // only after this point, not at the edit itself.
    sleeps.end(0);
    QCOMPARE(state()->sizeText(), checked);
    QCOMPARE(tip(), tipText);
    // The view's entry shows what the logic kept.
    QCOMPARE(QmlTree::find(_root.get(), "sizeEntry")->property("text").toString(), checked);
}

// "=" is not typed text: the test replaces it with the bridge's configured size, so saving the
// size already configured counts as no change, just like an empty entry. The remaining rows give
// the same bound messages as the entry's delayed check.
void TestStoragePage::saveRefusals_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("usedGB");
    QTest::addColumn<double>("maxGB");
    QTest::addColumn<QString>("tipText");
    QTest::newRow("empty") << "" << 12.5 << 100.0 << "No data has been modified";
    QTest::newRow("configured value") << "=" << 2.0 << 100.0 << "No data has been modified";
    QTest::newRow("above max") << "150" << 12.5 << 100.0
                               << "The maximum value of storage space cannot exceed100.0GB";
    QTest::newRow("below used") << "10" << 12.5 << 100.0
                                << "The minimum value of storage space cannot be less than12.5GB";
    QTest::newRow("below 2") << "1" << 0.5 << 100.0
                             << "The minimum value of storage space cannot be less than2GB";
}

void TestStoragePage::saveRefusals() {
    QFETCH(QString, entry);
    QFETCH(double, usedGB);
    QFETCH(double, maxGB);
    QFETCH(QString, tipText);
    // Each row gets its own bridge with the configuration from disk, so the configured size
    // compared after the click is the stored one.
    DaemonBridge bridge;
    useBridge(bridge);
    const qint64 configured = bridge.cfgs().storageGb();
    if (entry == QLatin1String("="))
        entry = QString::number(configured);
    setRange(usedGB, maxGB);
    state()->setSizeText(entry);
    QmlTree::click(QmlTree::find(_root.get(), "saveButton"));
    QCOMPARE(tip(), tipText);
    // Nothing is asked of the node and nothing is written; the entry stays as it was.
    QCOMPARE(DialogHost::instance()->count(), 0);
    QCOMPARE(bridge.cfgs().storageGb(), configured);
    QCOMPARE(state()->sizeText(), entry);
    // Unregistered before the stack bridge is destroyed at the end of the row.
    ServiceRegistry::use<DaemonBridge>(nullptr);
}

// The fields are hours, minutes and seconds. Hours keep two digits in these rows and run past 24,
// as in 26. Minutes lose their padding when the hours are zero, and seconds lose theirs when both
// hours and minutes are zero, so 4 min 5 s gives 00, 4, 05 and 7 s gives 00, 00, 7. A time before
// now gives the single field "ok".
void TestStoragePage::countdown_data() {
    QTest::addColumn<qint64>("secondsAhead");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("5 h 3 min 7 s") << qint64(5 * 3600 + 3 * 60 + 7) << QStringList{"05", "03", "07"};
    QTest::newRow("26 h 0 min 9 s") << qint64(26 * 3600 + 9) << QStringList{"26", "00", "09"};
    QTest::newRow("26 h") << qint64(26 * 3600) << QStringList{"26", "00", "00"};
    QTest::newRow("12 min 5 s") << qint64(12 * 60 + 5) << QStringList{"00", "12", "05"};
    QTest::newRow("4 min 5 s") << qint64(4 * 60 + 5) << QStringList{"00", "4", "05"};
    QTest::newRow("42 s") << qint64(42) << QStringList{"00", "00", "42"};
    QTest::newRow("7 s") << qint64(7) << QStringList{"00", "00", "7"};
    QTest::newRow("now") << qint64(0) << QStringList{"00", "00", "0"};
    QTest::newRow("in the past") << qint64(-1) << QStringList{"ok"};
}

void TestStoragePage::countdown() {
    QFETCH(qint64, secondsAhead);
    QFETCH(QStringList, fields);
    // A fixed instant keeps the result independent of the wall clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
    QCOMPARE(TimeUtils::getTimeDifferenceString(now.addSecs(secondsAhead), now), fields);
    // Part of a second does not count.
    if (secondsAhead >= 0)
        QCOMPARE(TimeUtils::getTimeDifferenceString(now.addMSecs(secondsAhead * 1000 + 999), now), fields);
}

// The "over" text names the 12.5 GB used that the test sets. Empty and zero close the dialog with
// the entry cleared. An amount above used keeps the dialog open but clears the entry, and "0020"
// counts as 20. A stopped or offline node keeps both the dialog and the entry, with leading zeros
// stripped, so "007" stays as "7".
void TestStoragePage::releaseRefusals_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("tipText");
    QTest::addColumn<bool>("dialogStays");
    QTest::addColumn<QString>("entryAfter");
    const QString over = "The maximum value for Halvo released space cannot exceed 12.5GB";
    QTest::newRow("empty") << "" << true << true << "Halvo release space cannot be empty" << false << "";
    QTest::newRow("zero") << "0" << true << true << "Halvo release space cannot be empty" << false << "";
    QTest::newRow("above used") << "13" << true << true << over << true << "";
    QTest::newRow("leading zeros above used") << "0020" << true << true << over << true << "";
    QTest::newRow("stopped") << "5" << false << false << "Please select the starting node" << true << "5";
    QTest::newRow("offline") << "007" << true << false << "The node is offline" << true << "7";
}

void TestStoragePage::releaseRefusals() {
    QFETCH(QString, typed);
    QFETCH(bool, running);
    QFETCH(bool, online);
    QFETCH(QString, tipText);
    QFETCH(bool, dialogStays);
    QFETCH(QString, entryAfter);
    ManualSleeps sleeps; // the entry's own delayed check is not what this looks at
    DaemonBridge bridge;
    useBridge(bridge);
    // Sets the NodeState singleton that useBridge gave this bridge, so the pane sees the row's
    // running and online flags.
    bridge.nodeState().apply(running, online);
    // The release bound is the used capacity, 12.5 GB here.
    state()->setUsedGB(12.5);
    logic()->_onShowFreeDialog();
    QVERIFY(state()->freeDialogOpen());
    logic()->editRelease(typed);
    // The request is awaited, so the tip and the dialog state read below are final.
    runTask(logic()->_reqFreeUpDisk());
    QCOMPARE(tip(), tipText);
    QCOMPARE(state()->freeDialogOpen(), dialogStays);
    QCOMPARE(state()->releaseText(), entryAfter);
    // Refused before the engine: nothing under way.
    QCOMPARE(state()->releaseState(), 0);
    QVERIFY(!logic()->releasePolling());
    // Puts the singleton back to stopped and offline so that later tests do not start with a
    // running node, then unregisters the bridge before it is destroyed.
    bridge.nodeState().apply(false, false);
    ServiceRegistry::use<DaemonBridge>(nullptr);
}

// Only in Chinese are the two known engine messages replaced, and the once-a-day one then takes
// code 1907. Any other message passes through unchanged. In English both keep code 1906 and the
// engine's words.
void TestStoragePage::refusalInChinese_data() {
    QTest::addColumn<QString>("engineMessage");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    const QString stopped = "please start edge service first";
    const QString daily = "request free up disk error Less than 1 days have passed since the last release";
    const QString other = "Free up disk space task is in progress";
    QTest::newRow("zh stopped") << stopped << true << 1906 << "请先启动节点服务";
    QTest::newRow("zh once a day") << daily << true << 1907
                                   << "距上次发起存储清理请求的时间不足一天，请晚点再试";
    QTest::newRow("zh other") << other << true << 1906 << other;
    QTest::newRow("en stopped") << stopped << false << 1906 << stopped;
    QTest::newRow("en once a day") << daily << false << 1906 << daily;
}

void TestStoragePage::refusalInChinese() {
    QFETCH(QString, engineMessage);
    QFETCH(bool, chinese);
    QFETCH(int, code);
    QFETCH(QString, shown);
    // releaseRefusal is static and returns the code and the text as a pair.
    const auto [gotCode, gotMessage] = PageSettingStorageLogic::releaseRefusal(engineMessage, chinese);
    QCOMPARE(gotCode, code);
    QCOMPARE(gotMessage, shown);
}

// Runs a real engine against a local network process, hence the long timeouts. The steps share one
// node and depend on their order: the release needs the node that Save started.
void TestStoragePage::saveAndReleaseThroughTheEngine() {
    DevnetProcess devnet;
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    DaemonBridge bridge;
    // Short retries keep the bridge's waits within the timeouts below.
    bridge.setRetryDelay(200ms);
    useBridge(bridge);
    // Points the node at the local network and writes that to the configuration, then reloads, so
    // the configured size is read from what was written.
    bridge.cfgs().setLocatorURL(devnet.base() + QStringLiteral("/ap/hk-1"));
    QVERIFY(runTask(bridge.writeDaemonCfgs()).ok());
    runTask(bridge.loadDaemonConfig());
    const qint64 configured = bridge.cfgs().storageGb();
    // Picks a size that differs from the configured one, so Save counts as a change: 40, or 41 if
    // 40 is already set. Both values sit inside the 2 to 2048 range set next.
    const qint64 wanted = configured == 40 ? 41 : 40;
    setRange(2.0, 2048.0);

    // The node is stopped: the release button asks to start it first; Cancel leaves all as is.
    QVERIFY(!bridge.nodeState().running());
    QmlTree::click(QmlTree::find(_root.get(), "releaseButton"));
    QTRY_VERIFY(DialogActionRunHelper::instance()->isShowing());
    QVERIFY2(
        sheetTexts("ActionRunSheet").contains("Releasing space requires starting and running the node first"),
        qPrintable(sheetTexts("ActionRunSheet").join(" | ")));
    // Acts on the topmost action-run dialog as its cancel button would.
    DialogHost::instance()->act(DialogHost::instance()->topmost(DialogKind::ActionRun),
                                QStringLiteral("cancel"));
    QTRY_VERIFY(!DialogActionRunHelper::instance()->isShowing());

    // "Save" while stopped: the sheet; Confirm starts the node, writes the size and restarts.
    state()->setSizeText(QString::number(wanted));
    // The size is in range, so Save passes its checks and, with the node stopped, asks to start
    // the node before writing.
    QmlTree::click(QmlTree::find(_root.get(), "saveButton"));
    QTRY_VERIFY(DialogActionRunHelper::instance()->isShowing());
    QVERIFY2(sheetTexts("ActionRunSheet").contains("Start node and continue"),
             qPrintable(sheetTexts("ActionRunSheet").join(" | ")));
    QVERIFY(sheetTexts("ActionRunSheet")
                .contains("After modifying the maximum contribution storage space, the node will  start"));
    DialogHost::instance()->act(DialogHost::instance()->topmost(DialogKind::ActionRun),
                                QStringLiteral("confirm"));
    // Starting the node, writing the size and restarting may take up to a minute.
    QTRY_VERIFY_WITH_TIMEOUT(QmlTree::find(_root.get(), "SuccessfullyFailureSheet"), 60000);
    QVERIFY2(sheetTexts("SuccessfullyFailureSheet").contains("Modified successfully"),
             qPrintable(sheetTexts("SuccessfullyFailureSheet").join(" | ")));
    QVERIFY(bridge.nodeState().running() && bridge.nodeState().online());
    QCOMPARE(state()->configuredGB(), wanted);
    // Success clears the entry and updates the configured size shown. Reloading from disk then
    // confirms the write.
    QCOMPARE(state()->sizeText(), QString());
    runTask(bridge.loadDaemonConfig());
    QCOMPARE(bridge.cfgs().storageGb(), wanted);
    DialogHost::instance()->closeAll();

    // The next-release poll: no release yet, so it finds the time passed and stops.
    logic()->setPollIntervals(100, 100);
    logic()->stateFreeUpDiskResp();
    QTRY_COMPARE_WITH_TIMEOUT(state()->releaseCountdown(), QStringList{"ok"}, 10000);
    // With the time already passed, the countdown shows "ok" and its timer stops.
    QVERIFY(!logic()->countdownRunning());

    // The node holds some megabytes the network gave it; the pane measures the node's folder (it
    // was made before this bridge, so it is pointed there).
    const QString storage = bridge.cfgs().storagePath();
    state()->setCurrentPath(storage);
    // Waits until the network has put more than 12e6 bytes in the folder, so the measured figure
    // is above zero.
    QTRY_VERIFY_WITH_TIMEOUT(runTask(NativeTool::getFolderSize(storage, QStringLiteral("bytes"))) > 12e6,
                             60000);
    runTask(logic()->upDataFolderSizeTask());
    const double before = state()->usedGBText().toDouble();
    QVERIFY2(before > 0 && before < 1, qPrintable(state()->usedGBText()));
    QCOMPARE(state()->usedGB(), 2.0); // the entries' bounds keep their floor

    // The first release of the day goes through, then the countdown shows the next one.
    logic()->onFreeUpSpace();
    QVERIFY(state()->freeDialogOpen());
    state()->setReleaseText(QStringLiteral("1"));
    runTask(logic()->_reqFreeUpDisk());
    // The dialog closes as soon as the request is taken, and the result arrives later as a sheet.
    QVERIFY(!state()->freeDialogOpen());
    QTRY_VERIFY_WITH_TIMEOUT(QmlTree::find(_root.get(), "SuccessfullyFailureSheet"), 30000);
    QVERIFY2(sheetTexts("SuccessfullyFailureSheet").contains("Release successful"),
             qPrintable(sheetTexts("SuccessfullyFailureSheet").join(" | ")));
    // The used capacity shown is the figure after the release.
    QTRY_VERIFY2(state()->usedGBText().toDouble() < before, qPrintable(state()->usedGBText()));
    QCOMPARE(QmlTree::text(_root.get(), "usedCapacity"), state()->usedGBText() + QStringLiteral(" GB"));
    QCOMPARE(state()->releaseState(), 0);
    // Three fields mean a countdown to a future time; the next release is more than 23 hours away.
    QTRY_COMPARE_WITH_TIMEOUT(state()->releaseCountdown().size(), 3, 10000);
    QVERIFY(state()->nextTime() > QDateTime::currentSecsSinceEpoch() + 23 * 3600);
    QVERIFY(QmlTree::shown(QmlTree::find(_root.get(), "releaseCountdown")));
    QVERIFY(!QmlTree::shown(QmlTree::find(_root.get(), "releaseButton")));
    DialogHost::instance()->closeAll();

    // A second one the same day is refused by the network, told with the engine's words.
    logic()->stop();
    state()->setUsedGB(2.0);
    logic()->_onShowFreeDialog();
    state()->setReleaseText(QStringLiteral("1"));
    runTask(logic()->_reqFreeUpDisk());
    QTRY_VERIFY(QmlTree::find(_root.get(), "ErrorSheet"));
    const QStringList error = sheetTexts("ErrorSheet");
    // The engine's code and words are shown as they are, which matches the English once-a-day row
    // of releaseRefusal.
    QVERIFY2(error.contains("[1906]"), qPrintable(error.join(" | ")));
    QVERIFY2(
        error.contains("[request free up disk error Less than 1 days have passed since the last release]"),
        qPrintable(error.join(" | ")));
    QCOMPARE(state()->releaseState(), 0);
    QVERIFY(!logic()->releasePolling());
    DialogHost::instance()->closeAll();

    // Sets the polls to 2000 and 500 ms instead of the 100 ms used above. The node is then
    // stopped, and the stop must be verified before the bridge goes.
    logic()->setPollIntervals(2000, 500);
    const DaemonRunResult stopped = runTask(bridge.stopDaemon());
    QVERIFY2(stopped.verified, qPrintable(stopped.reply.text));
    ServiceRegistry::use<DaemonBridge>(nullptr);
}

// Only the first row carries a label, chosen by freeStatus: 1 is to be released, 2 releasing, 3
// release failed. A size of "0.0" reads as 0KB. The delete link shows while something is left.
// With nothing left, a to-be-released row loses its label, while a failed one keeps its label in
// English and loses it in Chinese.
void TestStoragePage::historyRows_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("status");
    QTest::addColumn<int>("freeStatus");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("link");
    QTest::newRow("partial copy, first row") << 0 << "12.00GB" << false << 1 << false << "12.00GB"
                                             << "(To be released..)" << true;
    QTest::newRow("old folder gone") << 0 << "0KB" << true << 0 << false << "0KB"
                                     << "" << false;
    QTest::newRow("0.0 is nothing") << 0 << "0.0" << true << 1 << false << "0KB"
                                    << "" << false;
    QTest::newRow("releasing") << 0 << "3.00GB" << true << 2 << false << "3.00GB"
                               << "(Releasing..)" << true;
    QTest::newRow("failed, something left") << 0 << "1.00MB" << true << 3 << false << "1.00MB"
                                            << "(Release failed..)" << true;
    QTest::newRow("failed, nothing left, en") << 0 << "0KB" << true << 3 << false << "0KB"
                                              << "(Release failed..)" << false;
    QTest::newRow("failed, nothing left, zh") << 0 << "0KB" << true << 3 << true << "0KB"
                                              << "" << false;
    QTest::newRow("second row has no label") << 1 << "12.00GB" << false << 1 << false << "12.00GB"
                                             << "" << true;
    QTest::newRow("second row, failed") << 1 << "5.00GB" << true << 3 << false << "5.00GB"
                                        << "" << true;
}

void TestStoragePage::historyRows() {
    QFETCH(int, index);
    QFETCH(QString, size);
    QFETCH(bool, status);
    QFETCH(int, freeStatus);
    QFETCH(bool, chinese);
    QFETCH(QString, sizeText);
    QFETCH(QString, label);
    QFETCH(bool, link);
    const QVariantMap record{{"time", "2024-05-01 10:00:00"},
                             {"size", size},
                             {"oldPath", "/a"},
                             {"newPath", "/b"},
                             {"status", status},
                             {"freeStatus", freeStatus}};
    // The label texts are looked up, so in Chinese only the rule differs.
    const QVariantMap row = PageHistoryLogic::rowOf(record, index, 0, 0, chinese);
    QCOMPARE(row["sizeText"].toString(), sizeText);
    QCOMPARE(row["label"].toString(), label);
    QCOMPARE(!row["linkText"].toString().isEmpty(), link);
    // Status maps to Success or Failure whatever the freeStatus, and both paths get their labels
    // with a full-width colon.
    QCOMPARE(row["statusText"].toString(), status ? QStringLiteral("Success") : QStringLiteral("Failure"));
    QCOMPARE(row["oldPath"].toString(), QStringLiteral("Original path：/a"));
    QCOMPARE(row["newPath"].toString(), QStringLiteral("Target path：/b"));
}

void TestStoragePage::historyDeleteLink() {
    // Three migrations: the newest failed and left a partial copy, the middle one moved the data
    // to where it is now, the oldest left nothing.
    QTemporaryDir dir;
    const QString partial = dir.filePath("partial");
    const QString current = dir.filePath("current");
    QVERIFY(QDir().mkpath(partial) && QDir().mkpath(current));
    // Before any record exists the link is hidden, which relies on the store holding no migration
    // history yet in this run.
    logic()->upData();
    QVERIFY(!QmlTree::shown(QmlTree::find(_root.get(), "migrationRecordsLink")));
    // A 4096-byte file makes the partial copy a folder with content, so its row has something to
    // delete.
    QFile file(partial + "/piece.bin");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // The stored path is set to current, so the middle record's old path is the folder in use.
    runTask(PreferencesHelper::setString(QStringLiteral("newStorePath"), current));
    // Records are created oldest first, and the page lists them newest first, so historyRow0 is
    // the one dated 2024-05-03.
    runTask(HiveUtils::historyCreate("1000", "2024-05-01 10:00:00", "0KB", dir.filePath("gone"),
                                     dir.filePath("x"), true, 0));
    runTask(HiveUtils::historyCreate("2000", "2024-05-02 10:00:00", "8.00GB", current, dir.filePath("y"),
                                     true, 1));
    runTask(HiveUtils::historyCreate("3000", "2024-05-03 10:00:00", "12.00GB", current, partial, false, 1));

    // The link appears with the records.
    logic()->upData();
    QVERIFY(QmlTree::shown(QmlTree::find(_root.get(), "migrationRecordsLink")));
    QmlTree::click(QmlTree::find(_root.get(), "migrationRecordsLink"));
    QTRY_VERIFY(QmlTree::find(_root.get(), "PageHistoryPage"));
    QCOMPARE(QmlTree::text(_root.get(), "storageTitle"), QStringLiteral("Migration records"));
    auto *history = ServiceRegistry::find<PageHistoryLogic>();
    QVERIFY(history != nullptr);
    QCOMPARE(history->pageState()->records().size(), 3);
    QTRY_VERIFY(QmlTree::find(_root.get(), "historyRow2"));
    const QStringList first = QmlTree::texts(QmlTree::find(_root.get(), "historyRow0"));
    QVERIFY2(first.contains("2024-05-03 10:00:00") && first.contains("Failure") &&
                 first.contains("12.00GB") && first.contains("(To be released..)") &&
                 first.contains("Delete residual files"),
             qPrintable(first.join(" | ")));
    // The oldest record has 0KB and freeStatus 0, so its row shows no link.
    QVERIFY(!QmlTree::shown(QmlTree::find(QmlTree::find(_root.get(), "historyRow2"), "deleteLink")));

    // The middle one's old folder is where the node stores now: only the toast.
    QmlTree::click(QmlTree::find(QmlTree::find(_root.get(), "historyRow1"), "deleteLink"));
    // The refusal is only a toast: the folder stays and deleteState stays at 0.
    QCOMPARE(CustomToast::instance()->message(),
             QStringLiteral("Currently the target storage path, deletion is prohibited"));
    QVERIFY(QDir(current).exists());
    QCOMPARE(history->pageState()->deleteState(), 0);

    // The newest one's partial copy is deleted, and its record says so.
    QmlTree::click(QmlTree::find(QmlTree::find(_root.get(), "historyRow0"), "deleteLink"));
    // deleteState 1 marks the finished delete. The record is then rewritten to 0KB with freeStatus
    // 0, so the row drops both the link and the label.
    QTRY_COMPARE_WITH_TIMEOUT(history->pageState()->deleteState(), 1, 10000);
    QVERIFY(!QDir(partial).exists());
    QTRY_COMPARE(history->pageState()->records().first().toMap()["size"].toString(), QStringLiteral("0KB"));
    QCOMPARE(history->pageState()->records().first().toMap()["freeStatus"].toInt(), 0);
    const QStringList after = QmlTree::texts(QmlTree::find(_root.get(), "historyRow0"));
    QVERIFY2(after.contains("0KB") && !after.contains("Delete residual files") &&
                 !after.contains("(To be released..)"),
             qPrintable(after.join(" | ")));

    // Back to the settings.
    QmlTree::click(QmlTree::find(_root.get(), "historyBack"));
    QTRY_VERIFY(!QmlTree::find(_root.get(), "PageHistoryPage"));
    QCOMPARE(QmlTree::text(_root.get(), "storageTitle"), QStringLiteral("Storage Settings"));
}

// What the migration's progress dialog shows after a walk of the target: the share copied, the
// speed of what this attempt added, and the time left at that speed.
void TestStoragePage::copyPace_data() {
    // Worked from the first row: 512 of 1024 MiB gives progress 0.5, 512 MiB in 8 s gives 64 M/s,
    // and the 512 MiB left take 8 s at that speed. The retry row takes progress from all 600 MiB
    // but speed from the 200 MiB added, giving 20 M/s and 400 MiB left in 20 s. 900 MiB left at 1
    // M/s is 900 s, shown as 15 minutes. With no speed there is no time left, and an unknown size
    // gives progress 0.
    QTest::addColumn<double>("copiedMiB");
    QTest::addColumn<double>("baseMiB");
    QTest::addColumn<double>("expectedMiB");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("eta"); // "-": the time left shown before stays

    QTest::newRow("half way") << 512.0 << 0.0 << 1024.0 << 8.0 << 0.5 << "64.00 M/s"
                              << "8.00 秒";
    // A retry's speed counts only what it added, not the bytes the failed copy left.
    QTest::newRow("retry") << 600.0 << 400.0 << 1000.0 << 10.0 << 0.6 << "20.00 M/s"
                           << "20.00 秒";
    QTest::newRow("minutes left") << 100.0 << 0.0 << 1000.0 << 100.0 << 0.1 << "1.00 M/s"
                                  << "15.00 分钟";
    QTest::newRow("hours left") << 10.0 << 0.0 << 7210.0 << 10.0 << 10.0 / 7210.0 << "1.00 M/s"
                                << "2.00 小时";
    // Never full before the copy has ended and been checked, even with every byte there.
    QTest::newRow("all there") << 1000.0 << 0.0 << 1000.0 << 4.0 << 0.99 << "250.00 M/s"
                               << "0.00 秒";
    QTest::newRow("more than expected") << 1200.0 << 0.0 << 1000.0 << 4.0 << 0.99 << "300.00 M/s"
                                        << "0.00 秒";
    QTest::newRow("nothing added") << 100.0 << 100.0 << 1000.0 << 5.0 << 0.1 << "0.00 M/s"
                                   << "-";
    QTest::newRow("no time yet") << 10.0 << 0.0 << 1000.0 << 0.0 << 0.01 << "0.00 M/s"
                                 << "-";
    QTest::newRow("size unknown") << 10.0 << 0.0 << 0.0 << 2.0 << 0.0 << "5.00 M/s"
                                  << "0.00 秒";
}

void TestStoragePage::copyPace() {
    QFETCH(double, copiedMiB);
    QFETCH(double, baseMiB);
    QFETCH(double, expectedMiB);
    QFETCH(double, seconds);
    QFETCH(double, progress);
    QFETCH(QString, speed);
    QFETCH(QString, eta);
    // Sizes go in as whole bytes built from MiB, while the expected size stays a double.
    const MigrationMeasure::Pace pace = MigrationMeasure::pace(quint64(copiedMiB * MigrationMeasure::MiB),
                                                               quint64(baseMiB * MigrationMeasure::MiB),
                                                               expectedMiB * MigrationMeasure::MiB, seconds);
    // Progress is compared with a 1e-9 tolerance because values such as 10/7210 are not exact.
    QVERIFY2(qAbs(pace.progress - progress) < 1e-9, qPrintable(QString::number(pace.progress)));
    QCOMPARE(pace.speedText, speed);
    // An empty etaText reads as "-", the rows' mark for keeping the time left shown before.
    QCOMPARE(pace.etaText.value_or(QStringLiteral("-")), eta);
}

// QTEST_MAIN builds the application object that the QML view needs and then runs the slots in
// order.
QTEST_MAIN(TestStoragePage)
#include "tst_storage_page.moc"
