// The app update: the version comparison, the automatic dialog (at most once a run, never during
// a node action), the tray's check, a failed check, and the installer's download through the
// real engine from a local network: the folder when done, the browser when there is no
// installer id, when the engine refuses, or when the download keeps failing (at poll 10),
// cancel, the dialog going away, an installer already there.
#include "bridge/DaemonBridge.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "http/HTTPService.h"
#include "kit/DialogHost.h"
#include "kit/UrlLauncher.h"
#include "services/AppInfoManager.h"
#include "services/DialogUtils.h"
#include "services/GlobalService.h"
#include "services/UpdateAppDialog.h"
#include "services/UpdateAppWidgetState.h"
#include "startup/AppWiring.h"
#include "store/PreferencesHelper.h"

#include "DevnetFixture.h"
#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// Shares one local network, one bridge and one URL opener across every test; each test gets a
// fresh update manager, a reset release and an empty download folder from init, and cleanup closes
// whatever dialogs it left open.
class TestAppUpdate : public QObject {
    Q_OBJECT

    DevnetFixture _devnet;
    // Made in initTestCase and registered as the run's DaemonBridge; cleanupTestCase unregisters
    // it before destroying it, so the registry never points at a deleted bridge.
    std::unique_ptr<DaemonBridge> _bridge;
    // Every URL the code under test asked to open, in order; the opener installed in initTestCase
    // records instead of launching and reports success, and init clears the list.
    QList<QUrl> _opened;

    AppInfoManager &manager() { return AppInfoManager::instance(); }
    // The URLs that would go to the browser: everything that is not a local file.
    QStringList openedWeb() const {
        QStringList out;
        for (const QUrl &url : _opened)
            if (!url.isLocalFile())
                out << url.toString();
        return out;
    }
    // The folders (local file URLs) that would go to the file manager, as local paths.
    QStringList openedFolders() const {
        QStringList out;
        for (const QUrl &url : _opened)
            if (url.isLocalFile())
                out << url.toLocalFile();
        return out;
    }
    // The newest version as the local network announces it.
    void learnTheNewest() {
        // getNewVer must report success and leave an offer with an installer id, so the download
        // tests start from a release the engine can fetch by content id.
        QVERIFY(runTask(manager().getNewVer()));
        QVERIFY(manager().hasNewVersion());
        QVERIFY(!manager().cid().isEmpty());
    }
    // Replaces the release the local network announces until the next init, whose /control/reset
    // brings back the default one.
    void announce(const QJsonObject &release) {
        QCOMPARE(_devnet.control(QStringLiteral("/control/release"), release)["code"].toInt(), 0);
    }
    // The installer's path for 1.3.0, the version the default announcement offers (see the
    // automatic dialog's newVersion).
    static QString installer() { return DaemonBridge::installerPath(QStringLiteral("1.3.0")); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void compareVersions_data();
    void compareVersions();
    void noCurrentVersionOffersNothing();
    void automaticDialogAtMostOnceARun();
    void updateDialogOpensOnlyWhenAllowed_data();
    void updateDialogOpensOnlyWhenAllowed();
    void trayCheck_data();
    void trayCheck();
    void failedCheckKeepsTheLastAnswer();
    void progressShare_data();
    void progressShare();
    void downloadOpensTheFolder();
    void installerAlreadyThere();
    void browserTakesOver_data();
    void browserTakesOver();
    void failingDownloadFallsBackAtPollTen_data();
    void failingDownloadFallsBackAtPollTen();
    void cancelStopsTheDownload();
    void closingTheDialogStopsPolling();
};

// The order matters: preferences and wiring come first, then the network, whose start answers an
// empty string on success or the reason it failed; the REST address is redirected before any
// version check runs.
void TestAppUpdate::initTestCase() {
    PreferencesHelper::init();
    AppWiring::install();
    const QString why = _devnet.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    HTTPService::setApiUrl(_devnet.rest());
    UrlLauncher::setOpener([this](const QUrl &url) {
        _opened << url;
        return true;
    });
    _bridge = std::make_unique<DaemonBridge>();
    runTask(_bridge->loadDaemonConfig());
    // Only the bridge's in-memory configuration is pointed at the access point; nothing is written
    // to the engine here.
    _bridge->cfgs().setLocatorURL(_devnet.base() + QStringLiteral("/ap/hk-1"));
    ServiceRegistry::use<DaemonBridge>(_bridge.get());
}

// The running version is set to 0.1.0 so that the default 1.3.0 announcement counts as newer;
// faults and the announced release are reset, and the download folder is removed so no earlier
// installer is found.
void TestAppUpdate::init() {
    manager().reset();
    manager().setCurrentVersion(QStringLiteral("0.1.0"));
    _opened.clear();
    _devnet.clearFaults();
    _devnet.control(QStringLiteral("/control/reset"), {});
    QDir(DaemonBridge::downloadDir()).removeRecursively();
}

// Tests set the activity to Starting and open dialogs; without this, later count() checks and the
// allowed-dialog rows would see them.
void TestAppUpdate::cleanup() {
    DialogHost::instance()->closeAll();
    NodeState::instance().setActivity(NodeState::Idle);
}

// Torn down in the reverse order of initTestCase: the registry lets go of the bridge before it is
// deleted.
void TestAppUpdate::cleanupTestCase() {
    ServiceRegistry::use<DaemonBridge>(nullptr);
    _bridge.reset();
    UrlLauncher::setOpener({});
    _devnet.stop();
}

// The expected sign: -1 when the newest is newer, 0 when equal, 1 otherwise. Every malformed row
// (empty, bare v, empty or letter part, capital V, sign, space, path) yields 1, so it never turns
// into an offer. Example: "1.0" against "1.0.0" gives -1, since the extra part makes the newest
// count as newer.
void TestAppUpdate::compareVersions_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newest");
    QTest::addColumn<int>("expected");
    QTest::newRow("newer third part") << "1.0.5"
                                      << "v1.0.10" << -1;
    QTest::newRow("running has more parts") << "1.0.5.1"
                                            << "1.0.5" << 1;
    QTest::newRow("newest has more parts") << "1.0"
                                           << "1.0.0" << -1;
    QTest::newRow("equal, with v") << "1.2.0"
                                   << "v1.2.0" << 0;
    QTest::newRow("older") << "1.3.0"
                           << "1.2.9" << 1;
    QTest::newRow("leading zero reads as a number") << "1.0"
                                                    << "01.2" << -1;
    QTest::newRow("current empty") << ""
                                   << "1.0" << 1;
    QTest::newRow("newest empty") << "1.0"
                                  << "" << 1;
    QTest::newRow("only v") << "1.0"
                            << "v" << 1;
    QTest::newRow("empty part") << "1.0"
                                << "1..2" << 1;
    QTest::newRow("letter part") << "1.0"
                                 << "1.2.x" << 1;
    QTest::newRow("capital V") << "1.0"
                               << "V2.0" << 1;
    QTest::newRow("sign") << "1.0"
                          << "+2.0" << 1;
    QTest::newRow("space") << "1.0"
                           << "2.0 " << 1;
    // A part far too long for any integer type is still refused with 1 rather than compared.
    QTest::newRow("300 digits") << "1.0" << QString(300, QLatin1Char('9')) << 1;
    QTest::newRow("bad current") << "1.x"
                                 << "2.0" << 1;
    QTest::newRow("path") << "1.0"
                          << "../../2.0" << 1;
}

// The comparison and the manager must agree: hasNewVersion is true exactly when the row expects
// -1.
void TestAppUpdate::compareVersions() {
    QFETCH(QString, current);
    QFETCH(QString, newest);
    QFETCH(int, expected);
    QCOMPARE(AppInfoManager::compareVersions(current, newest), expected);
    manager().setCurrentVersion(current);
    manager().setNewVer(newest, QStringLiteral("http://x/"), QStringLiteral("cid"));
    QCOMPARE(manager().hasNewVersion(), expected < 0);
}

// Without a running version there is nothing to compare against, so even v9.0.0 is not an offer;
// the stored version is kept with its leading v stripped.
void TestAppUpdate::noCurrentVersionOffersNothing() {
    manager().reset();
    manager().setNewVer(QStringLiteral("v9.0.0"), {}, {});
    QCOMPARE(manager().newVersion(), QStringLiteral("9.0.0"));
    QVERIFY(!manager().hasNewVersion());
    // Once the running version is read, the offer counts.
    manager().setCurrentVersion(QStringLiteral("1.0.0"));
    QVERIFY(manager().hasNewVersion());
}

void TestAppUpdate::automaticDialogAtMostOnceARun() {
    DialogHost *host = DialogHost::instance();
    // A start of the node is under way: the answer is recorded, no dialog opens, and the next
    // tick asks again.
    NodeState::instance().setActivity(NodeState::Starting);
    // upDataVersion answers asynchronously; the QTRY waits for the answer and for the ask to end
    // before the dialog count is checked.
    manager().upDataVersion();
    QTRY_VERIFY(manager().hasNewVersion());
    QTRY_VERIFY(!manager().isAsking());
    QCOMPARE(host->topmostHosted(UpdateAppDialog::source), 0);
    // Still set, so the next automatic tick tries again.
    QVERIFY(manager().autoPrompt());

    // Ticks that come close together ask once and open one dialog.
    NodeState::instance().setActivity(NodeState::Idle);
    // Two ticks back to back: the second arrives while the first is still asking.
    manager().upDataVersion();
    manager().upDataVersion();
    QTRY_VERIFY(host->topmostHosted(UpdateAppDialog::source) != 0);
    QTRY_VERIFY(!manager().isAsking());
    QCOMPARE(host->count(), 1);
    // Cleared once the dialog has opened, which is what keeps later ticks from asking again.
    QVERIFY(!manager().autoPrompt());
    const QVariantMap props = host->props(host->topmostHosted(UpdateAppDialog::source));
    // 550 is the automatic form's fixed height; the tray's on-demand form uses 0.
    QCOMPARE(props.value("fixedHeight").toInt(), 550);
    QCOMPARE(props.value("newVersion").toString(), QStringLiteral("1.3.0"));
    QCOMPARE(props.value("hasNewVersion").toBool(), true);

    // Closed, it does not come back: later ticks do not even ask.
    host->act(host->topmostHosted(UpdateAppDialog::source), QStringLiteral("close"));
    QCOMPARE(host->count(), 0);
    manager().upDataVersion();
    QVERIFY(!manager().isAsking());
    // Gives a stray ask time to open a dialog before the count is checked.
    QTest::qWait(200);
    QCOMPARE(host->count(), 0);
}

// waiting puts the node in Starting, banner makes the banner-loading hook answer true, and offered
// is compared against the running 0.1.0.
void TestAppUpdate::updateDialogOpensOnlyWhenAllowed_data() {
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("banner");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("opens");
    QTest::newRow("newer, nothing in the way") << false << false << "1.2.0" << true;
    QTest::newRow("start or stop under way") << true << false << "1.2.0" << false;
    QTest::newRow("banner being built") << false << true << "1.2.0" << false;
    QTest::newRow("not newer") << false << false << "0.1.0" << false;
}

void TestAppUpdate::updateDialogOpensOnlyWhenAllowed() {
    QFETCH(bool, waiting);
    QFETCH(bool, banner);
    QFETCH(QString, offered);
    QFETCH(bool, opens);
    NodeState::instance().setActivity(waiting ? NodeState::Starting : NodeState::Idle);
    // Removed right after the call, so the hook does not leak into other tests.
    DialogUtils::setBannerLoading([banner] { return banner; });
    bool called = false;
    // Answers whether the dialog opened; the callback runs only in that case. No cid is given, so
    // the recorded cid stays empty.
    const bool opened = DialogUtils::instance()->openUpdateAppDialog(
        {{"ver", offered}, {"url", "https://x/y.exe"}}, [&called] { called = true; });
    DialogUtils::setBannerLoading({});
    QCOMPARE(opened, opens);
    // The offer is recorded whatever happens.
    QCOMPARE(manager().newVersion(), offered);
    QCOMPARE(manager().url(), QStringLiteral("https://x/y.exe"));
    QCOMPARE(manager().cid(), QString());
    QCOMPARE(called, opens);
    DialogHost *host = DialogHost::instance();
    QCOMPARE(host->topmostHosted(UpdateAppDialog::source) != 0, opens);
    if (opens)
        QCOMPARE(host->props(host->topmostHosted(UpdateAppDialog::source)).value("fixedHeight").toInt(), 550);
}

void TestAppUpdate::trayCheck_data() {
    QTest::addColumn<QString>("announced");
    QTest::addColumn<bool>("offered");
    QTest::newRow("newer") << "1.3.0" << true;
    QTest::newRow("the running one, with v") << "v0.1.0" << false;
}

void TestAppUpdate::trayCheck() {
    QFETCH(QString, announced);
    QFETCH(bool, offered);
    // An announcement with only a version, so the tray check sees either a newer one or the
    // running one.
    announce({{"version", announced}});
    int raised = 0;
    // Counts the requests to bring the window forward; it is cleared right after the check.
    manager().setRaiseWindow([&raised] { ++raised; });
    runTask(manager().onCheckVer());
    manager().setRaiseWindow({});
    QCOMPARE(raised, offered ? 1 : 0);
    DialogHost *host = DialogHost::instance();
    QCOMPARE(host->topmostHosted(UpdateAppDialog::source) != 0, offered);
    if (offered) {
        // The on-demand form: a close icon, as high as its content.
        const QVariantMap props = host->props(host->topmostHosted(UpdateAppDialog::source));
        QCOMPARE(props.value("showClose").toBool(), true);
        QCOMPARE(props.value("fixedHeight").toInt(), 0);
    }
}

void TestAppUpdate::failedCheckKeepsTheLastAnswer() {
    learnTheNewest();
    // The version service fails (a server error, then a reply that is not JSON): the answer
    // learnt before stays, no dialog opens, and the automatic check asks again next time.
    for (const QJsonObject &rule :
         {QJsonObject{{"path", "/rest/api/v2/app_version"}, {"status", 500}, {"count", 2}},
          QJsonObject{
              {"path", "/rest/api/v2/app_version"}, {"body", "{\"code\":0,\"data\":"}, {"count", 2}}}) {
        // The fault is added first, so that getNewVer meets the failing service; it still reports
        // success.
        QVERIFY(_devnet.fault(rule));
        QVERIFY(runTask(manager().getNewVer()));
        QVERIFY(manager().hasNewVersion());
        QCOMPARE(manager().newVersion(), QStringLiteral("1.3.0"));
        manager().upDataVersion();
        QTRY_VERIFY(!manager().isAsking());
        QCOMPARE(DialogHost::instance()->count(), 0);
        QVERIFY(manager().autoPrompt());
    }
}

// The share is clamped to the range 0 to 1; for example 50 of 200 is 0.25, 300 of 200 is 1.0, and
// 0 of 0 is 0 rather than a division by zero.
void TestAppUpdate::progressShare_data() {
    QTest::addColumn<double>("done");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("share");
    QTest::newRow("quarter") << 50.0 << 200.0 << 0.25;
    QTest::newRow("nothing of nothing") << 0.0 << 0.0 << 0.0;
    QTest::newRow("all") << 200.0 << 200.0 << 1.0;
    QTest::newRow("more than all") << 300.0 << 200.0 << 1.0;
    QTest::newRow("negative") << -5.0 << 200.0 << 0.0;
}

void TestAppUpdate::progressShare() {
    QFETCH(double, done);
    QFETCH(double, total);
    QFETCH(double, share);
    DownloadProgress reply;
    reply.doneSize = done;
    reply.totalSize = total;
    QCOMPARE(UpdateAppWidgetState::progressOf(reply), share);
    // The dialog shows whole percents, rounded down.
    QCOMPARE(int(UpdateAppWidgetState::progressOf(reply) * 100), int(share * 100));
}

void TestAppUpdate::downloadOpensTheFolder() {
    learnTheNewest();
    UpdateAppWidgetState state;
    // A 50 ms poll keeps the test fast; startUpdate returns with the progress dialog open and
    // polling started.
    state.setPollInterval(50);
    runTask(state.startUpdate());
    QVERIFY(state.polling());
    QVERIFY(state.progressDialogId() != 0);
    QCOMPARE(state.installerPath(), installer());
    QTRY_VERIFY_WITH_TIMEOUT(!state.polling(), 30000);
    QCOMPARE(state.progress(), 1.0);
    // On success the installer's own folder is opened, nothing goes to the browser, and the
    // progress dialog is gone.
    QCOMPARE(openedFolders(), QStringList{QFileInfo(installer()).absolutePath()});
    QVERIFY(openedWeb().isEmpty());
    QCOMPARE(DialogHost::instance()->count(), 0);
    // The engine checked the bytes against their content id before it named the file.
    QVERIFY(QFileInfo(installer()).size() > 0);
    // No partial file with the .download suffix is left beside the finished installer.
    QVERIFY(!QFile::exists(installer() + QStringLiteral(".download")));
#ifdef Q_OS_WIN
    QVERIFY(installer().endsWith(QStringLiteral("/1.3.0_halvo.exe")));
#else
    QVERIFY(installer().endsWith(QStringLiteral("/1.3.0_halvo.deb")));
#endif
}

void TestAppUpdate::installerAlreadyThere() {
    learnTheNewest();
    // Any file at the installer's path counts, whatever its content: no download starts and no
    // dialog opens.
    QVERIFY(QDir().mkpath(DaemonBridge::downloadDir()));
    QFile file(installer());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("already here");
    file.close();
    UpdateAppWidgetState state;
    runTask(state.startUpdate());
    QVERIFY(!state.polling());
    // The download folder itself is opened.
    QCOMPARE(openedFolders(), QStringList{DaemonBridge::downloadDir()});
    QCOMPARE(DialogHost::instance()->count(), 0);
}

void TestAppUpdate::browserTakesOver_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("no installer id") << "no cid";
    QTest::newRow("documents folder cannot take the file") << "unwritable";
}

void TestAppUpdate::browserTakesOver() {
    QFETCH(QString, why);
    if (why == QLatin1String("no cid")) {
        // An empty cid leaves the engine no installer id, so the download is handed to the
        // announced web address.
        announce({{"version", "1.3.0"}, {"cid", ""}, {"url", _devnet.base() + "/web/download"}});
    } else {
        // Where the folder should be, there is a file: the engine cannot start the download.
        QVERIFY(QDir().mkpath(QFileInfo(DaemonBridge::downloadDir()).absolutePath()));
        // Opening the file for writing creates it where the download folder should be.
        QFile blocker(DaemonBridge::downloadDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QVERIFY(runTask(manager().getNewVer()));
    QVERIFY(manager().hasNewVersion());
    UpdateAppWidgetState state;
    runTask(state.startUpdate());
    QVERIFY(!state.polling());
    QCOMPARE(openedWeb(), QStringList{manager().url()});
    QVERIFY(openedFolders().isEmpty());
    QCOMPARE(DialogHost::instance()->count(), 0);
    // Removed so that init's removeRecursively and later mkpath calls see an ordinary path again.
    QFile::remove(DaemonBridge::downloadDir());
}

void TestAppUpdate::failingDownloadFallsBackAtPollTen_data() {
    QTest::addColumn<QJsonObject>("fault");
    // Both faults hit every content request of the access point, so each poll sees the download as
    // failed.
    QTest::newRow("server error") << QJsonObject{{"path", "/ap/*/content/*"}, {"status", 500}};
    QTest::newRow("bytes that do not match the id")
        << QJsonObject{{"path", "/ap/*/content/*"}, {"kind", "corrupt"}};
}

void TestAppUpdate::failingDownloadFallsBackAtPollTen() {
    QFETCH(QJsonObject, fault);
    learnTheNewest();
    QVERIFY(_devnet.fault(fault));
    UpdateAppWidgetState state;
    state.setPollInterval(30);
    runTask(state.startUpdate());
    QVERIFY(state.polling());
    QTRY_VERIFY_WITH_TIMEOUT(!state.polling(), 30000);
    // Every poll saw "failed"; the tenth hands over to the browser, and nothing is shown as done.
    QCOMPARE(state.pollCount(), UpdateAppWidgetState::fallbackPoll);
    QCOMPARE(openedWeb(), QStringList{manager().url()});
    QVERIFY(openedFolders().isEmpty());
    QVERIFY(state.progress() < 1.0);
    QCOMPARE(DialogHost::instance()->count(), 0);
    QVERIFY(!QFile::exists(installer()));
    QVERIFY(!QFile::exists(installer() + QStringLiteral(".download")));
}

void TestAppUpdate::cancelStopsTheDownload() {
    learnTheNewest();
    // The access point holds the installer's bytes: the download stays under way.
    QVERIFY(_devnet.fault({{"path", "/ap/*/content/*"}, {"kind", "hang"}, {"delay_ms", 20000}}));
    UpdateAppWidgetState state;
    state.setPollInterval(30);
    runTask(state.startUpdate());
    QVERIFY(state.polling());
    const int dialog = state.progressDialogId();
    QVERIFY(dialog != 0);
    // At least two polls, so the cancel interrupts polling that has really begun.
    QTRY_VERIFY(state.pollCount() >= 2);

    // The red icon: polling ends, the dialog closes, the engine drops the download.
    DialogHost::instance()->act(dialog, QStringLiteral("cancel"));
    QVERIFY(!state.polling());
    QCOMPARE(state.progress(), 0.0);
    QCOMPARE(DialogHost::instance()->count(), 0);
    // The engine has dropped the download and reports it as failed.
    QTRY_COMPARE(runTask(_bridge->downloadProgress(installer())).status, QStringLiteral("failed"));
    // A second cancel finds nothing to cancel and changes nothing.
    state.cancel();
    QVERIFY(!state.polling());
    QTest::qWait(100);
    QVERIFY(!QFile::exists(installer()));
    QVERIFY(!QFile::exists(installer() + QStringLiteral(".download")));
    QVERIFY(_opened.isEmpty());
}

void TestAppUpdate::closingTheDialogStopsPolling() {
    learnTheNewest();
    QVERIFY(_devnet.fault({{"path", "/ap/*/content/*"}, {"kind", "hang"}, {"delay_ms", 20000}}));
    DialogHost *host = DialogHost::instance();
    // Opens the update dialog; its "update" action starts the same download flow as startUpdate.
    const int dialog = UpdateAppDialog::open(0);
    host->act(dialog, QStringLiteral("update"));
    // The progress dialog only appears once the download has started.
    QTRY_VERIFY(host->topmostHosted(UpdateAppWidgetState::progressSource) != 0);

    // The update dialog goes (the window's end, another page): its polling and progress go too.
    host->close(dialog);
    QTRY_COMPARE(host->count(), 0);
    // The hanging download is cancelled so it does not outlive the test.
    runTask(_bridge->downloadCancel(installer()));
}

QTEST_MAIN(TestAppUpdate)
#include "tst_app_update.moc"
