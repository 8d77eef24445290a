// The network pane against the real engine and a local network: what the entries keep of what
// is typed or pasted, the delayed check of the entry that had the focus (5 → 10, 2000 → 1024),
// filling from the configuration (also hand-edited values outside the bounds or of another
// type), Save refusing out-of-bounds entries and unchanged values, and Save writing the four
// values and restarting the node (starting it when it was stopped) after the same confirmation.
#include "bridge/DaemonBridge.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "pages/setting/network/PageSettingWifiLogic.h"
#include "services/GlobalService.h"
#include "services/PageLogic.h"

#include "DevnetFixture.h"
#include "PaneTestSetup.h"
#include "RunTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using State = PageSettingWifiState;

// Every case shares one bridge, one node on the local network and the pane's registered logic.
// Between cases, cleanup waits out pending delayed checks and closes tips and dialogs, so what one
// case leaves behind does not reach the next.
class TestNetworkPane : public QObject {
    Q_OBJECT

    DevnetFixture _devnet;
    // Owned by the test. It is registered with ServiceRegistry in initTestCase and unregistered
    // before it is reset in cleanupTestCase, so the registry never points at a destroyed bridge.
    std::unique_ptr<DaemonBridge> _bridge;
    // Not owned. It comes from registeredPageLogic and stays valid for the whole run.
    PageSettingWifiLogic *_logic = nullptr;
    QObject _context;     // stands for the pane's view
    // Invalid when no edit is pending. Each edit restarts it, and cleanup measures from the last
    // start how long it still has to wait.
    QElapsedTimer _typed; // since the last edit: its delayed check is still to come

    // Read through the logic each time, so it always shows the pane's current state after setData,
    // clearData or an edit.
    State *state() const { return _logic->pageState(); }
    // initTestCase checks that this file exists after writing the configuration, so configure can
    // rely on reading it.
    static QString configPath() {
        return QDir(DaemonBridge::edgeHomeDir()).filePath(QStringLiteral("config.toml"));
    }

    // Writes the four values into the node's own configuration as a member editing it by hand
    // would (each the TOML text of its value), reloads it and refills the pane.
    void configure(const QStringList &values) {
        // Each key must already have a line of its own, or QVERIFY2 fails and names the missing
        // key. values[i] goes in exactly as written, so "\"fast\"" becomes a TOML string and "1.5"
        // a float.
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        // The order matches the entry indices and the order of saved(): up speed, down speed, up
        // volume, down volume.
        const char *keys[] = {"BandwidthUp", "BandwidthDown", "NetflowUp", "NetflowDown"};
        for (int i = 0; i < 4; ++i) {
            // MultilineOption makes ^ and $ match at each line, and .* stops at the line end, so
            // only that key's value changes; for example "BandwidthUp = 20" becomes "BandwidthUp =
            // 5".
            const QRegularExpression line(QStringLiteral("^%1 = .*$").arg(QLatin1String(keys[i])),
                                          QRegularExpression::MultilineOption);
            QVERIFY2(text.contains(line), keys[i]);
            text.replace(line, QStringLiteral("%1 = %2").arg(QLatin1String(keys[i]), values[i]));
        }
        // Truncate keeps the tail of the old text from surviving when the new text is shorter.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        // The reload has to come first: setData then refills the pane from the configuration the
        // hand edit produced.
        runTask(_bridge->loadDaemonConfig());
        _logic->setData();
    }
    // Reloads from disk rather than reading the bridge's copy in memory, so it reports what was
    // actually written, in the same order as configure's keys.
    QList<qint64> saved() {
        runTask(_bridge->loadDaemonConfig());
        DaemonCfgs &cfgs = _bridge->cfgs();
        return {cfgs.bandwidthUp(), cfgs.bandwidthDown(), cfgs.netflowUp(), cfgs.netflowDown()};
    }
    // An empty string when no tip is showing, which lets data rows use a null QString to mean "no
    // tip".
    static QString tip() {
        DialogTipHelper *tips = DialogTipHelper::instance();
        return tips->showing() ? tips->msg() : QString();
    }
    // Focus comes first because the delayed check acts on the entry that has the focus when it
    // runs. Restarting _typed makes cleanup wait for this edit's check.
    void type(int which, const QString &text) {
        _logic->focusEntry(which);
        _logic->editEntry(which, text);
        _typed.start();
    }
    // Switch moves (kind 1 speed, 2 volume; -1 leaves it) and typed entries (null: untouched).
    void edit(int speed, int volume, const QStringList &typed) {
        // clearData takes the kind and whether the switch is on. For example, edit(1, -1, {"30"})
        // turns speed on, leaves volume alone and types "30" into entry 0.
        if (speed >= 0)
            _logic->clearData(1, speed == 1);
        if (volume >= 0)
            _logic->clearData(2, volume == 1);
        // The list index is the entry index, so {"5", none, none, "2000"} types only entries 0 and
        // 3. An empty but non-null "" is still typed and clears that entry.
        for (int which = 0; which < typed.size(); ++which)
            if (!typed[which].isNull())
                type(which, typed[which]);
    }
    // Waits up to 20 s for the node to be both running and online.
    void waitOnline() {
        QTRY_VERIFY_WITH_TIMEOUT(_bridge->nodeState().running() && _bridge->nodeState().online(), 20000);
    }

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void entryKeepsDigits_data();
    void entryKeepsDigits();
    void checkCorrectsTheFocusedEntry_data();
    void checkCorrectsTheFocusedEntry();
    void checkComesLaterForTheLastFocus();
    void fillsFromConfiguration_data();
    void fillsFromConfiguration();
    void saveRefuses_data();
    void saveRefuses();
    void saveWritesAndRestarts_data();
    void saveWritesAndRestarts();
    void stoppedNodeIsConfirmedThenStarted();
};

// PaneTestSetup::start returns an empty string on success, or the reason it failed. The locator
// URL points at the local network before the configuration is written, and the file is verified
// before the node starts.
void TestNetworkPane::initTestCase() {
    const QString why = PaneTestSetup::start(_devnet);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    _bridge = std::make_unique<DaemonBridge>();
    runTask(_bridge->loadDaemonConfig());
    _bridge->cfgs().setLocatorURL(_devnet.base() + QStringLiteral("/ap/hk-1"));
    ServiceRegistry::use<DaemonBridge>(_bridge.get());
    QVERIFY(runTask(_bridge->writeDaemonCfgs()).ok());
    QVERIFY(QFile::exists(configPath()));
    _logic = registeredPageLogic<PageSettingWifiLogic>();
    runTask(_bridge->startDaemon());
    waitOnline();
}

// Example: with a 2000 ms delay and 500 ms since the last edit, it waits 2000 + 200 - 500 = 1700
// ms. qMax turns a negative wait into 0 when the check is already past. Tips and dialogs are then
// closed and activity is reset, so no case starts while a submission is in progress.
void TestNetworkPane::cleanup() {
    // Every edit has its check 2 seconds later; let those of this case run before the next.
    if (_typed.isValid()) {
        QTest::qWait(int(qMax<qint64>(0, PageSettingWifiLogic::checkDelayMs + 200 - _typed.elapsed())));
        _typed.invalidate();
    }
    DialogTipHelper::instance()->close();
    DialogHost::instance()->closeAll();
    NodeState::instance().setActivity(NodeState::Idle);
    QVERIFY(!_logic->isSubmitting());
}

// initTestCase may fail before the bridge exists, so the node is stopped only when there is one.
// It is unregistered before reset.
void TestNetworkPane::cleanupTestCase() {
    if (_bridge)
        runTask(_bridge->stopDaemon());
    ServiceRegistry::use<DaemonBridge>(nullptr);
    _bridge.reset();
    _devnet.stop();
}

// The rows show that only ASCII digits are kept, leading zeros are dropped, "0" alone becomes
// empty, non-ASCII digits give nothing, and the result is cut to six digits, so "12345678901"
// keeps "123456".
void TestNetworkPane::entryKeepsDigits_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "100"
                           << "100";
    QTest::newRow("zero is no limit") << "0"
                                      << "";
    QTest::newRow("leading zeros dropped") << "007"
                                           << "7";
    QTest::newRow("exponent loses its letter") << "1e3"
                                               << "13";
    QTest::newRow("minus sign") << "-1"
                                << "1";
    QTest::newRow("pasted with spaces and unit") << " 1 024 MB/s"
                                                 << "1024";
    QTest::newRow("decimal point") << "12.5"
                                   << "125";
    QTest::newRow("Chinese numerals") << QString::fromUtf8("一百") << "";
    QTest::newRow("full-width digits") << QString::fromUtf8("１２") << "";
    QTest::newRow("too long") << "12345678901"
                              << "123456";
}

// The speed switch is turned on before editing. editEntry returns the kept text, and the state
// must hold the same. _typed is started so cleanup waits for the check this edit schedules.
void TestNetworkPane::entryKeepsDigits() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    configure({"0", "0", "0", "0"});
    _logic->clearData(1, true);
    QCOMPARE(_logic->editEntry(State::UpStep, typed), kept);
    _typed.start();
    QCOMPARE(state()->maxUpStep(), kept);
}

// The rows fix the bounds: speed 10 to 1024 MB and volume 50 to 1024 GB. "007" reads as 7, which
// is below 10, so it becomes 10. Exact bounds and an empty entry stay unchanged with no tip.
void TestNetworkPane::checkCorrectsTheFocusedEntry_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expectedTip");
    QTest::newRow("upload speed 5") << int(State::UpStep) << "5"
                                    << "10"
                                    << "The maximum upload speed \n cannot be less than 10MB";
    QTest::newRow("download speed 2000") << int(State::DownStep) << "2000"
                                         << "1024"
                                         << "The maximum download speed \n cannot exceed 1024MB";
    QTest::newRow("upload volume 20") << int(State::UpFlow) << "20"
                                      << "50"
                                      << "The maximum upload volume \n cannot be less than 50GB";
    QTest::newRow("download volume 2000") << int(State::DownFlow) << "2000"
                                          << "1024"
                                          << "The maximum total download amount \n cannot exceed 1024GB";
    QTest::newRow("007 is 7") << int(State::DownStep) << "007"
                              << "10"
                              << "The maximum download speed \n cannot be less than 10MB";
    QTest::newRow("speed 10 allowed") << int(State::UpStep) << "10"
                                      << "10" << QString();
    QTest::newRow("speed 1024 allowed") << int(State::DownStep) << "1024"
                                        << "1024" << QString();
    QTest::newRow("volume 50 allowed") << int(State::UpFlow) << "50"
                                       << "50" << QString();
    QTest::newRow("volume 1024 allowed") << int(State::DownFlow) << "1024"
                                         << "1024" << QString();
    QTest::newRow("empty left alone") << int(State::UpStep) << ""
                                      << "" << QString();
}

// Calling inputHandle runs the check at once instead of waiting for the delay. The correction and
// the tip are read right after.
void TestNetworkPane::checkCorrectsTheFocusedEntry() {
    QFETCH(int, which);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(QString, expectedTip);
    configure({"0", "0", "0", "0"});
    edit(1, 1, {});
    type(which, typed);
    _logic->inputHandle();
    QCOMPARE(state()->entry(which), after);
    QCOMPARE(tip(), expectedTip);
}

// Speed is turned on and volume off. QTRY allows up to 10 s for the delayed correction from 5 to
// 10.
void TestNetworkPane::checkComesLaterForTheLastFocus() {
    configure({"0", "0", "0", "0"});
    edit(1, 0, {});
    // The check runs 2 seconds after the change, not at once.
    type(State::UpStep, QStringLiteral("5"));
    QCOMPARE(state()->maxUpStep(), QStringLiteral("5"));
    QCOMPARE(tip(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(state()->maxUpStep(), QStringLiteral("10"), 10000);
    QVERIFY(tip().contains(QStringLiteral("cannot be less than 10MB")));
    DialogTipHelper::instance()->close();

    // The check looks at the entry that has the focus when it runs: typing 2000 into the
    // download speed, then moving to the empty upload speed, leaves both as they are.
    type(State::UpStep, QString());
    // Waiting checkDelayMs + 500 covers the checks of both edits, and the 2000 typed into download
    // speed stays uncorrected.
    type(State::DownStep, QStringLiteral("2000"));
    _logic->focusEntry(State::UpStep);
    QTest::qWait(PageSettingWifiLogic::checkDelayMs + 500);
    QCOMPARE(state()->maxDownStep(), QStringLiteral("2000"));
    QCOMPARE(tip(), QString());
}

// A switch shows as on when either entry of its pair is non-zero. Hand-edited values outside the
// bounds are shown unchanged and do not count as a change. Text, decimals and negatives show as
// empty and do count as one.
void TestNetworkPane::fillsFromConfiguration_data() {
    QTest::addColumn<QStringList>("config");
    QTest::addColumn<bool>("speedOn");
    QTest::addColumn<bool>("volumeOn");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("changed");
    QTest::newRow("0/100") << QStringList{"0", "100", "0", "0"} << true << false
                           << QStringList{"", "100", "", ""} << false;
    QTest::newRow("no limits") << QStringList{"0", "0", "0", "0"} << false << false
                               << QStringList{"", "", "", ""} << false;
    QTest::newRow("volume only") << QStringList{"0", "0", "60", "0"} << false << true
                                 << QStringList{"", "", "60", ""} << false;
    QTest::newRow("hand-edited outside the bounds") << QStringList{"5", "5000", "20", "2000"} << true << true
                                                    << QStringList{"5", "5000", "20", "2000"} << false;
    // Values the engine cannot read as limits show as none, and count as a change to save.
    QTest::newRow("text and decimal") << QStringList{"\"fast\"", "100", "1.5", "0"} << true << false
                                      << QStringList{"", "100", "", ""} << true;
    // -1 reads as no limit, so speed stays off, yet isChange is true.
    QTest::newRow("negative") << QStringList{"-1", "0", "0", "0"} << false << false
                              << QStringList{"", "", "", ""} << true;
}

// Both switches are turned off first so the previous row's state does not carry over. The zeros
// are written back at the end for the cases that follow.
void TestNetworkPane::fillsFromConfiguration() {
    QFETCH(QStringList, config);
    QFETCH(bool, speedOn);
    QFETCH(bool, volumeOn);
    QFETCH(QStringList, entries);
    QFETCH(bool, changed);
    edit(0, 0, {});
    configure(config);
    QCOMPARE(state()->throttlingOn(), speedOn);
    QCOMPARE(state()->volumeLimitOn(), volumeOn);
    for (int which = 0; which < 4; ++which)
        QCOMPARE(state()->entry(which), entries[which]);
    QCOMPARE(_logic->isChange(), changed);
    configure({"0", "0", "0", "0"});
}

// "0100" reads as 100, the same as the configuration. Switching on with nothing typed, or off with
// no limits, changes nothing either. When two entries are out of bounds, the tip names the one
// earliest in entry order.
void TestNetworkPane::saveRefuses_data() {
    QTest::addColumn<QStringList>("config");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("expectedTip");
    const QString none;
    const QString noChange = QStringLiteral("No data has been modified");
    QTest::newRow("0/100 as it was") << QStringList{"0", "100", "0", "0"} << -1 << -1 << QStringList{}
                                     << noChange;
    QTest::newRow("switch on, nothing typed")
        << QStringList{"0", "0", "0", "0"} << 1 << 1 << QStringList{} << noChange;
    QTest::newRow("the same number again")
        << QStringList{"0", "100", "0", "0"} << -1 << -1 << QStringList{none, "0100"} << noChange;
    QTest::newRow("switch off with no limits")
        << QStringList{"0", "0", "0", "0"} << 0 << 0 << QStringList{} << noChange;
    QTest::newRow("upload speed 5") << QStringList{"0", "0", "0", "0"} << 1 << -1 << QStringList{"5"}
                                    << "The maximum upload speed \n cannot be less than 10MB";
    QTest::newRow("hand-edited 5000") << QStringList{"0", "5000", "0", "0"} << -1 << -1 << QStringList{}
                                      << "The maximum download speed \n cannot exceed 1024MB";
    QTest::newRow("first of two out of bounds")
        << QStringList{"0", "0", "0", "0"} << 1 << 1 << QStringList{"5", none, none, "2000"}
        << "The maximum upload speed \n cannot be less than 10MB";
}

// The entries are captured before submitting to prove that Save corrects nothing.
void TestNetworkPane::saveRefuses() {
    QFETCH(QStringList, config);
    QFETCH(int, speed);
    QFETCH(int, volume);
    QFETCH(QStringList, typed);
    QFETCH(QString, expectedTip);
    configure(config);
    edit(speed, volume, typed);
    const QStringList entries{state()->maxUpStep(), state()->maxDownStep(), state()->maxUpFlow(),
                              state()->maxDownFlow()};
    // _context stands for the view that Save is invoked from.
    _logic->onSubMit(&_context);
    QCOMPARE(tip(), expectedTip);
    // Nothing is asked, written or corrected.
    QCOMPARE(DialogHost::instance()->count(), 0);
    QCOMPARE(QStringList({state()->maxUpStep(), state()->maxDownStep(), state()->maxUpFlow(),
                          state()->maxDownFlow()}),
             entries);
    // Every config value in these rows is a plain integer, so toLongLong gives exactly what must
    // still be on disk.
    const QList<qint64> numbers{config[0].toLongLong(), config[1].toLongLong(), config[2].toLongLong(),
                                config[3].toLongLong()};
    QCOMPARE(saved(), numbers);
}

// Turning a switch off saves 0 for both entries of its pair; here 20 and 30 become 0 and 0 while
// the volume limit of 100 stays. An emptied entry saves 0. The text value counts as a change and
// is written back as 0.
void TestNetworkPane::saveWritesAndRestarts_data() {
    QTest::addColumn<QStringList>("config");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<qint64>>("expected");
    const QString none;
    QTest::newRow("limits typed") << QStringList{"0", "0", "0", "0"} << 1 << 1
                                  << QStringList{"20", none, none, "60"} << QList<qint64>{20, 0, 0, 60};
    QTest::newRow("speed switch off saves 0")
        << QStringList{"20", "30", "0", "100"} << 0 << -1 << QStringList{} << QList<qint64>{0, 0, 0, 100};
    QTest::newRow("emptied entry saves 0")
        << QStringList{"20", "30", "0", "0"} << -1 << -1 << QStringList{""} << QList<qint64>{0, 30, 0, 0};
    QTest::newRow("hand-edited text repaired")
        << QStringList{"\"fast\"", "0", "0", "0"} << -1 << -1 << QStringList{} << QList<qint64>{0, 0, 0, 0};
}

// The previous row restarted the node, so the test waits for it to be online again before
// configuring.
void TestNetworkPane::saveWritesAndRestarts() {
    QFETCH(QStringList, config);
    QFETCH(int, speed);
    QFETCH(int, volume);
    QFETCH(QStringList, typed);
    QFETCH(QList<qint64>, expected);
    waitOnline();
    configure(config);
    edit(speed, volume, typed);
    _logic->onSubMit(&_context);
    QCOMPARE(tip(), QString());
    // No tip means Save was not refused. Submitting stays false while the confirmation is open.
    QVERIFY(!_logic->isSubmitting());
    DialogHost *host = DialogHost::instance();
    const int confirm = host->topmost(DialogKind::ConfirmImage);
    QVERIFY(confirm != 0);
    // The content is compared verbatim, including the double space.
    QCOMPARE(host->props(confirm).value("content").toString(),
             QStringLiteral("After modifying network settings, the node will  start"));
    host->act(confirm, QStringLiteral("confirm"));
    // The success sheet may take up to 30 s. Once it shows, the node must already be running and
    // online again.
    QTRY_VERIFY_WITH_TIMEOUT(host->topmost(DialogKind::SuccessfullyFailure) != 0, 30000);
    QCOMPARE(host->props(host->topmost(DialogKind::SuccessfullyFailure)).value("title").toString(),
             QStringLiteral("Modified successfully"));
    QVERIFY(_bridge->nodeState().running() && _bridge->nodeState().online());
    QCOMPARE(saved(), expected);
}

// The test stops the node and waits up to 10 s before configuring, so the confirmation shown is
// the one for a stopped node.
void TestNetworkPane::stoppedNodeIsConfirmedThenStarted() {
    runTask(_bridge->stopDaemon());
    QTRY_VERIFY_WITH_TIMEOUT(!_bridge->nodeState().running(), 10000);
    configure({"0", "0", "0", "0"});
    edit(1, -1, {"30"});
    DialogHost *host = DialogHost::instance();

    // The same confirmation as for a running node; its link leaves the node stopped and the
    // configuration as it was.
    _logic->onSubMit(&_context);
    QVERIFY(!_logic->isSubmitting());
    // No ActionRun dialog opens, only the same ConfirmImage as for a running node.
    QCOMPARE(host->topmost(DialogKind::ActionRun), 0);
    int confirm = host->topmost(DialogKind::ConfirmImage);
    QVERIFY(confirm != 0);
    const QVariantMap props = host->props(confirm);
    QCOMPARE(props.value("title").toString(), QStringLiteral("Friendly Reminder"));
    QCOMPARE(props.value("content").toString(),
             QStringLiteral("After modifying network settings, the node will  start"));
    // Cancelling closes the dialog, leaves the node stopped and leaves the limits on disk at zero.
    host->act(confirm, QStringLiteral("cancel"));
    QVERIFY(!host->isOpen(confirm));
    QVERIFY(!_bridge->nodeState().running());
    QCOMPARE(saved(), (QList<qint64>{0, 0, 0, 0}));

    // Its button writes the limits and starts the node; the success sheet follows.
    _logic->onSubMit(&_context);
    confirm = host->topmost(DialogKind::ConfirmImage);
    QVERIFY(confirm != 0);
    host->act(confirm, QStringLiteral("confirm"));
    QTRY_VERIFY_WITH_TIMEOUT(host->topmost(DialogKind::SuccessfullyFailure) != 0, 30000);
    // Here the sheet's content is checked rather than its title.
    QCOMPARE(host->props(host->topmost(DialogKind::SuccessfullyFailure)).value("content").toString(),
             QStringLiteral("Network Settings"));
    QVERIFY(_bridge->nodeState().running() && _bridge->nodeState().online());
    // Only the upload speed was typed, so just the first value changes to 30.
    QCOMPARE(saved(), (QList<qint64>{30, 0, 0, 0}));
}

// QTEST_MAIN creates the application and runs the private slots in declaration order, feeding each
// _data function's rows to its test.
QTEST_MAIN(TestNetworkPane)
#include "tst_network_pane.moc"
