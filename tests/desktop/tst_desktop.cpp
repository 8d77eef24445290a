// The desktop side of the client without a display: the start-at-login entry on disk and the
// settings rows over it, the rules of the notifications with a clock moved by hand, and what the
// tray says of the node in both languages.
#include "pages/setting/SettingDesktopState.h"
#include "platform/AutostartEntry.h"
#include "services/LangTranslations.h"
#include "services/NodeNotifier.h"
#include "startup/TrayStatus.h"

#include "RunTask.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Tests desktop pieces that need no display. AutostartEntry writes and removes a desktop entry in
// the autostart folder under the writable generic config location. SettingDesktopState drives that
// entry from the settings switch and reports failures. NodeNotifier turns node state, new versions
// and bindings into notifications under timing rules, checked here on a clock moved by hand.
// TrayStatus maps running and online to a state with its texts, icon and colour, and init removes
// the autostart folder before each case so no case sees another's files. readAll returns a file's
// text, or an empty string when the file cannot be opened.
QString readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A notifier over a clock the test moves, recording what it shows.
struct NotifierFixture {
    // A fixed UTC start, so the offline delays and the hourly limit are counted from a known time.
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    QStringList shown;
    bool enabled = true;
    // Only titles are recorded and bodies are dropped. Both lambdas capture this, so a copy of the
    // fixture would still record into, and read the clock of, the original.
    NodeNotifier notifier{[this](const QString &title, const QString &) { shown << title; },
                          [this] { return now; }};
    NotifierFixture() {
        // A callback rather than a value, so setting enabled to false later still takes effect.
        notifier.setEnabled([this] { return enabled; });
    }
    void pass(qint64 seconds) {
        // The clock moves before check() runs, so check() sees the new time; timed notices appear
        // only on this call.
        now = now.addSecs(seconds);
        notifier.check();
    }
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // English by default; trayTexts changes the locale per row.
        LangTranslations::instance()->setLocale(QStringLiteral("en"), QStringLiteral("US"));
    }
    void init();
    void autostartEntryWrittenAndRemoved_data();
    void autostartEntryWrittenAndRemoved();
    void autostartFolderNotWritable_data();
    void autostartFolderNotWritable();
    void settingsRowsKeepTheSwitchOffOnFailure();
    void offlineNoticeAfterFiveMinutes();
    void flappingNodeMakesNoStorm();
    void atMostOnceAnHour();
    void versionAndBinding();
    void newVersionOnlyWhileTheWindowIsNotSeen();
    void turnedOffShowsNothing();
    void trayTexts_data();
    void trayTexts();

private:
    QString autostartFolder() const {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("autostart"));
    }
};

void TestDesktop::init() {
    // Each case starts without an autostart folder.
    const QString folder = autostartFolder();
    // Owner rights are restored first: autostartFolderNotWritable leaves the folder read-only, and
    // without write rights its contents could not be removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFileInfo info(folder);
    if (info.isDir())
        QDir(folder).removeRecursively();
    else if (info.exists())
        QFile::remove(folder);
}

void TestDesktop::autostartEntryWrittenAndRemoved_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("execLine");
    // A plain path goes in bare. A path with a space is put in double quotes, and inside the
    // quotes a quote and a dollar are each escaped with a backslash. --autostart is always
    // appended.
    QTest::newRow("folder missing") << false << "/usr/bin/halvo_network"
                                    << "Exec=/usr/bin/halvo_network --autostart";
    QTest::newRow("folder there, path with a space")
        << true << "/opt/Halvo Network/halvo_network"
        << "Exec=\"/opt/Halvo Network/halvo_network\" --autostart";
    QTest::newRow("path with quote and dollar") << false << "/tmp/a\"b$c/halvo_network"
                                                << "Exec=\"/tmp/a\\\"b\\$c/halvo_network\" --autostart";
}

void TestDesktop::autostartEntryWrittenAndRemoved() {
    QFETCH(bool, folderExists);
    QFETCH(QString, executable);
    QFETCH(QString, execLine);
    if (folderExists)
        QVERIFY(QDir().mkpath(autostartFolder()));
    const QString path = AutostartEntry::location();
    // The location is a fixed file name in the autostart folder, whether or not the folder exists
    // yet.
    QCOMPARE(path, QDir(autostartFolder()).filePath(QStringLiteral("halvo-network.desktop")));
    QVERIFY(!AutostartEntry::isEnabled());

    // In the "folder missing" row, enable must create the folder.
    const AutostartEntry::Result written = AutostartEntry::enable(executable);
    QVERIFY2(written.ok, qPrintable(written.error));
    QVERIFY(AutostartEntry::isEnabled());
    const QStringList lines = readAll(path).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY2(lines.contains(execLine), qPrintable(lines.join(QLatin1Char('|'))));

    // Written twice is one entry; removed twice is no error.
    QVERIFY(AutostartEntry::enable(executable).ok);
    QVERIFY(AutostartEntry::disable().ok);
    QVERIFY(!QFile::exists(path));
    QVERIFY(AutostartEntry::disable().ok);
    QVERIFY(!AutostartEntry::isEnabled());
}

void TestDesktop::autostartFolderNotWritable_data() {
    QTest::addColumn<bool>("readOnlyFolder"); // else a file stands where the folder should be
    QTest::newRow("read-only folder") << true;
    QTest::newRow("folder cannot be made") << false;
}

// Two ways the folder cannot take the entry. Each must give ok false with a message and leave the
// entry disabled.
void TestDesktop::autostartFolderNotWritable() {
    QFETCH(bool, readOnlyFolder);
    const QString folder = autostartFolder();
    if (readOnlyFolder) {
        // The superuser ignores permission bits, so the read-only case could not fail.
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // Only the parent is created, then a plain file is put at the folder's path, so the folder
        // cannot be made.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const AutostartEntry::Result written = AutostartEntry::enable(QStringLiteral("/usr/bin/halvo_network"));
    QVERIFY(!written.ok);
    QVERIFY(!written.error.isEmpty());
    QVERIFY(!AutostartEntry::isEnabled());
}

void TestDesktop::settingsRowsKeepTheSwitchOffOnFailure() {
    SettingDesktopState rows;
    QVERIFY(!rows.startAtLogin());  // off by default
    QVERIFY(rows.resumeAtLaunch()); // on by default
    QVERIFY(rows.notificationsOn());
    rows.setExecutable(QStringLiteral("/usr/bin/halvo_network"));

    // applyStartAtLogin is asynchronous, and runTask waits for it.
    runTask(rows.applyStartAtLogin(true));
    QVERIFY(rows.startAtLogin());
    QVERIFY(rows.autostartError().isEmpty());
    QVERIFY(QFile::exists(AutostartEntry::location()));
    runTask(rows.applyStartAtLogin(false));
    QVERIFY(!rows.startAtLogin());
    QVERIFY(!QFile::exists(AutostartEntry::location()));

    // A file where the autostart folder should be: a clear message, the switch stays off.
    QVERIFY(QDir(autostartFolder()).removeRecursively());
    QFile blocker(autostartFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy switched(&rows, &SettingDesktopState::startAtLoginChanged);
    runTask(rows.applyStartAtLogin(true));
    QVERIFY(!rows.startAtLogin());
    QVERIFY(rows.autostartError().contains(QStringLiteral("autostart")));
    QVERIFY(switched.count() >= 1); // the view's switch is put back
    // The row must leave its busy state after a failure too, or the switch would stay locked.
    QVERIFY(!rows.busy());
}

void TestDesktop::offlineNoticeAfterFiveMinutes() {
    NotifierFixture f;
    // The arguments are running and online: the node starts online, then goes offline while
    // running.
    f.notifier.nodeState(true, true);
    f.notifier.nodeState(true, false);
    // 299 seconds is one short of five minutes, so nothing is shown yet.
    f.pass(4 * 60 + 59);
    QVERIFY(f.shown.isEmpty());
    f.pass(1);
    QCOMPARE(f.shown, QStringList{NodeNotifier::title(NodeNotifier::WentOffline)});
    f.pass(10 * 60); // still offline: nothing more
    QCOMPARE(f.shown.size(), 1);
    // "Back online" follows only because an offline notice was shown.
    f.notifier.nodeState(true, true);
    QCOMPARE(f.shown, (QStringList{NodeNotifier::title(NodeNotifier::WentOffline),
                                   NodeNotifier::title(NodeNotifier::BackOnline)}));

    // Stopped by the member while offline: no "back online" follows.
    NotifierFixture g;
    g.notifier.nodeState(true, false);
    g.pass(6 * 60);
    // Not running while offline, so coming back later is not announced.
    g.notifier.nodeState(false, false);
    g.notifier.nodeState(true, true);
    QCOMPARE(g.shown, QStringList{NodeNotifier::title(NodeNotifier::WentOffline)});
}

void TestDesktop::flappingNodeMakesNoStorm() {
    NotifierFixture f;
    // Online and offline every few seconds for two hours.
    for (int i = 0; i < 2 * 3600 / 6; ++i) {
        f.notifier.nodeState(true, i % 2 == 0);
        f.pass(6);
    }
    QVERIFY2(f.shown.isEmpty(), qPrintable(f.shown.join(QLatin1Char(','))));
}

void TestDesktop::atMostOnceAnHour() {
    NotifierFixture f;
    // Two long outages 20 minutes apart: one offline notice and one "back online".
    for (int outage = 0; outage < 2; ++outage) {
        f.notifier.nodeState(true, false);
        f.pass(6 * 60);
        f.notifier.nodeState(true, true);
        f.pass(4 * 60);
    }
    QCOMPARE(f.shown.count(NodeNotifier::title(NodeNotifier::WentOffline)), 1);
    QCOMPARE(f.shown.count(NodeNotifier::title(NodeNotifier::BackOnline)), 1);
    // An outage that begins more than an hour after the first notice is told again.
    f.pass(60 * 60);
    f.notifier.nodeState(true, false);
    f.pass(5 * 60);
    QCOMPARE(f.shown.count(NodeNotifier::title(NodeNotifier::WentOffline)), 2);
}

void TestDesktop::versionAndBinding() {
    NotifierFixture f;
    f.notifier.newVersion(QStringLiteral("1.2.0"));
    // The same version twice gives one notice.
    f.notifier.newVersion(QStringLiteral("1.2.0"));
    QCOMPARE(f.shown, QStringList{NodeNotifier::title(NodeNotifier::NewVersion)});
    QVERIFY(NodeNotifier::body(NodeNotifier::NewVersion, QStringLiteral("1.2.0"))
                .contains(QStringLiteral("1.2.0")));

    // The first poll tells what was bound before this run; a binding after it is told once.
    f.shown.clear();
    // The first poll names an account, so it is taken as an earlier binding and shown nothing.
    f.notifier.polledAccount(QStringLiteral("member-1"));
    f.notifier.polledAccount(QStringLiteral("member-1"));
    QVERIFY(f.shown.isEmpty());
    NotifierFixture g;
    // Empty first polls, then an account: one "bound" notice, and none for the repeat.
    g.notifier.polledAccount(QString());
    g.notifier.polledAccount(QString());
    g.notifier.polledAccount(QStringLiteral("member-2"));
    g.notifier.polledAccount(QStringLiteral("member-2"));
    QCOMPARE(g.shown, QStringList{NodeNotifier::title(NodeNotifier::DeviceBound)});
}

void TestDesktop::newVersionOnlyWhileTheWindowIsNotSeen() {
    // The window's update dialog tells a member who sees the window; the notification is for a
    // window hidden in the tray (or minimised), and comes when the version is learnt again.
    NotifierFixture f;
    bool seen = true;
    f.notifier.setWindowSeen([&seen] { return seen; });
    f.notifier.newVersion(QStringLiteral("1.3.0"));
    // While the window is seen, the version is not announced. It also is not marked as told, so
    // the next report shows it.
    QVERIFY(f.shown.isEmpty());
    seen = false;
    f.notifier.newVersion(QStringLiteral("1.3.0"));
    QCOMPARE(f.shown, QStringList{NodeNotifier::title(NodeNotifier::NewVersion)});
}

void TestDesktop::turnedOffShowsNothing() {
    NotifierFixture f;
    // Checked through the callback, so all three kinds of notice are held back.
    f.enabled = false;
    f.notifier.nodeState(true, false);
    f.pass(30 * 60);
    f.notifier.nodeState(true, true);
    f.notifier.newVersion(QStringLiteral("2.0.0"));
    QVERIFY(f.shown.isEmpty());
}

void TestDesktop::trayTexts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("action");
    // 0.0024 is shown with three decimals as 0.002. Running but offline is Reconnecting, and a
    // node that is not running is Stopped even while online.
    QTest::newRow("en online") << "en" << true << true << int(TrayStatus::Online)
                               << QStringLiteral("Online · today 0.002 QRX3") << "Stop Earning";
    QTest::newRow("en reconnecting") << "en" << true << false << int(TrayStatus::Reconnecting)
                                     << QStringLiteral("Reconnecting · today 0.002 QRX3") << "Stop Earning";
    QTest::newRow("en stopped") << "en" << false << true << int(TrayStatus::Stopped)
                                << QStringLiteral("Stopped · today 0.002 QRX3") << "Start Earning";
    QTest::newRow("zh online") << "zh" << true << true << int(TrayStatus::Online)
                               << QStringLiteral("在线 · 今日 0.002 QRX3") << QStringLiteral("停止赚取收益");
    QTest::newRow("zh stopped") << "zh" << false << false << int(TrayStatus::Stopped)
                                << QStringLiteral("已停止 · 今日 0.002 QRX3")
                                << QStringLiteral("开始赚取收益");
}

void TestDesktop::trayTexts() {
    QFETCH(QString, language);
    QFETCH(bool, running);
    QFETCH(bool, online);
    QFETCH(int, state);
    QFETCH(QString, tooltip);
    QFETCH(QString, action);
    // The locale stays set for the process after this row.
    LangTranslations::instance()->setLocale(language, language == QLatin1String("zh") ? "CN" : "US");
    const TrayStatus::State shown = TrayStatus::stateOf(running, online);
    QCOMPARE(int(shown), state);
    QCOMPARE(TrayStatus::tooltip(shown, 0.0024, QStringLiteral("QRX3")), tooltip);
    QCOMPARE(TrayStatus::actionText(shown), action);
    // Each state has its own icon, its dot in the home page's colour for that state.
    const QImage image = TrayStatus::icon(shown).pixmap(32, 32).toImage();
    QVERIFY(!image.isNull());
    const QColor dot = image.pixelColor(image.width() - 7, image.height() - 7);
    QCOMPARE(dot.rgb(), TrayStatus::colour(shown).rgb());
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
