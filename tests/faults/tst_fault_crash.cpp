// The real client killed by a fatal signal: inside an engine call (the stand-in engine that dies
// of SIGSEGV in its first call) and outside any (SIGSEGV sent while the headless node idles with
// no engine library at all). The dying program still ends by SIGSEGV, and leaves
// "last_crash.txt" naming the signal and, inside an engine call, the method. The next start with
// the real engine notes it once in "app_log.txt" and moves the marker aside; the start after that
// says nothing more. A marker that is not what the handler writes (garbage, far too long) is told
// as a plain crash. A link planted where the marker belongs is replaced by the marker, its
// target left untouched.
#include "core/AppFolders.h"
#include "core/AppInfo.h"
#include "services/LastRunCrash.h"

#include "InstanceHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

namespace {

constexpr int kLimitMs = 120000;
const QByteArray note = QByteArrayLiteral("the previous run ended by");

QString realBinDir() {
    return qEnvironmentVariable("HALVO_BIN_DIR");
}

// A program folder like the build's, holding the client and, when `engine` names one, that
// library under the name the client loads from its own folder.
bool makeBinDir(const QString &dir, const QString &engine) {
    const QString client = QDir(realBinDir()).filePath(QStringLiteral("halvo_network"));
    const QString copy = QDir(dir).filePath(QStringLiteral("halvo_network"));
    // The client finds its engine next to its own real path: a hard link, or a copy.
    if (::link(QFile::encodeName(client).constData(), QFile::encodeName(copy).constData()) != 0 &&
        !QFile::copy(client, copy))
        return false;
    return engine.isEmpty() || QFile::link(engine, QDir(dir).filePath(QStringLiteral("libnodecore.so")));
}

// Starts `halvo_network --headless` from `binDir` in `home`.
QProcess *launchFrom(InstanceHome &home, const QString &binDir) {
    const QByteArray before = qgetenv("HALVO_BIN_DIR");
    qputenv("HALVO_BIN_DIR", binDir.toUtf8());
    QProcessEnvironment extra;
    // Under the sanitizers the fatal signals keep their default action, as in a release build.
    extra.insert(QStringLiteral("ASAN_OPTIONS"),
                 QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                                "handle_abort=0:detect_leaks=0"));
    QProcess *process = home.launch({QStringLiteral("--headless")}, extra);
    qputenv("HALVO_BIN_DIR", before);
    return process;
}

// The client's app data directory inside `home`.
QString dataDir(const InstanceHome &home) {
    QDirIterator it(home.path() + QStringLiteral("/.local/share"), {AppFolders::appFolderName}, QDir::Dirs,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ends a started run on its exit path.
bool endRun(QProcess *process) {
    process->terminate();
    return process->waitForFinished(kLimitMs);
}

} // namespace

class TestFaultCrash : public QObject {
    Q_OBJECT

private slots:
    void markerToldOnceAtTheNextStart_data();
    void markerToldOnceAtTheNextStart();
    void unreadableMarkerToldPlainly();
    void markerReplacesAPlantedLink();
};

void TestFaultCrash::markerToldOnceAtTheNextStart_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("sendSignal");
    QTest::addColumn<QString>("method");

    QTest::newRow("inside an engine call")
        << QDir(QStringLiteral(STANDIN_DIR)).filePath(QStringLiteral("standin-crash/libnodecore.so")) << false
        << QStringLiteral("state");
    QTest::newRow("outside any engine call") << QString() << true << QString();
}

void TestFaultCrash::markerToldOnceAtTheNextStart() {
    QFETCH(QString, engine);
    QFETCH(bool, sendSignal);
    QFETCH(QString, method);

    // In the test's home, on the build's file system, so the client can be linked there.
    QDir().mkpath(QDir::homePath());
    QTemporaryDir bin(QDir::home().filePath(QStringLiteral("crash-bin-XXXXXX")));
    QVERIFY(bin.isValid());
    QVERIFY(makeBinDir(bin.path(), engine));
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QVERIFY(home.valid());

    // 1. The run that dies.
    QProcess *dying = launchFrom(home, bin.path());
    if (sendSignal) {
        QVERIFY2(InstanceHome::waitForLine(dying, "running headless", kLimitMs),
                 InstanceHome::output(dying).constData());
        ::kill(static_cast<pid_t>(dying->processId()), SIGSEGV);
    }
    QVERIFY(dying->waitForFinished(kLimitMs));
    QCOMPARE(dying->exitStatus(), QProcess::CrashExit);
    QCOMPARE(dying->exitCode(), SIGSEGV);

    const QString data = dataDir(home);
    QVERIFY(!data.isEmpty());
    const QString marker = QDir(data).filePath(LastRunCrash::markerName);
    const QByteArray written = readAll(marker);
    QVERIFY2(written.contains("signal=11\nname=SIGSEGV\n"), written.constData());
    const LastRunCrash::Record record = LastRunCrash::parse(written);
    QCOMPARE(record.signal, SIGSEGV);
    QCOMPARE(record.inEngine, !method.isEmpty());
    QCOMPARE(record.method, method);
    QVERIFY(record.time > 0);

    // 2. The next start, with the real engine, notes it once and moves the marker aside.
    const QString log = QDir(data).filePath(QStringLiteral("app_log.txt"));
    const QByteArray expected = method.isEmpty()
                                    ? QByteArrayLiteral("outside any engine call")
                                    : QByteArrayLiteral("inside the engine call ") + method.toUtf8();
    QProcess *next = launchFrom(home, realBinDir());
    QVERIFY2(InstanceHome::waitForLine(next, "running headless", kLimitMs),
             InstanceHome::output(next).constData());
    QVERIFY(endRun(next));
    QByteArray text = readAll(log);
    QCOMPARE(text.count(note), 1);
    QVERIFY2(text.contains("signal 11 (SIGSEGV)") && text.contains(expected), text.constData());
    QVERIFY(!QFileInfo::exists(marker));
    QCOMPARE(readAll(QDir(data).filePath(LastRunCrash::seenName)), written);

    // 3. The start after that says nothing more.
    QProcess *third = launchFrom(home, realBinDir());
    QVERIFY2(InstanceHome::waitForLine(third, "running headless", kLimitMs),
             InstanceHome::output(third).constData());
    QVERIFY(endRun(third));
    QCOMPARE(third->exitStatus(), QProcess::NormalExit);
    text = readAll(log);
    QCOMPARE(text.count(note), 1);
    QVERIFY(!QFileInfo::exists(marker));
}

void TestFaultCrash::unreadableMarkerToldPlainly() {
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QVERIFY(home.valid());
    // The app data directory the client names under the home's XDG_DATA_HOME.
    AppInfo::nameApplication();
    const QString data =
        QDir(home.path() + QStringLiteral("/.local/share"))
            .filePath(QCoreApplication::organizationName() + QLatin1Char('/') +
                      QCoreApplication::applicationName() + QLatin1Char('/') + AppFolders::appFolderName);
    QVERIFY(QDir().mkpath(data));
    // Lines out of range or not plain words, binary noise, and an engine call beyond the bound.
    QByteArray garbage = QByteArrayLiteral("signal=999\nname=SIG SEGV;rm\ntime=-5\nmethod=$(x)\n\xff\xfe");
    QByteArray noise(1 << 20, '\0');
    QRandomGenerator generator(7);
    for (char &byte : noise)
        byte = static_cast<char>(generator.bounded(256));
    garbage += noise + QByteArrayLiteral("\nengine_call=1\nmethod=startDaemon\n");
    const QString marker = QDir(data).filePath(LastRunCrash::markerName);
    {
        QFile file(marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(garbage), garbage.size());
    }

    QProcess *next = launchFrom(home, realBinDir());
    QVERIFY2(InstanceHome::waitForLine(next, "running headless", kLimitMs),
             InstanceHome::output(next).constData());
    QVERIFY(endRun(next));
    const QByteArray text = readAll(QDir(data).filePath(QStringLiteral("app_log.txt")));
    QCOMPARE(text.count(note), 1);
    QVERIFY2(text.contains("the previous run ended by a fatal signal outside any engine call"),
             text.constData());
    QVERIFY(!QFileInfo::exists(marker));
    QCOMPARE(QFileInfo(QDir(data).filePath(LastRunCrash::seenName)).size(), garbage.size());
}

void TestFaultCrash::markerReplacesAPlantedLink() {
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QVERIFY(home.valid());
    QProcess *dying = launchFrom(home, realBinDir());
    QVERIFY2(InstanceHome::waitForLine(dying, "running headless", kLimitMs),
             InstanceHome::output(dying).constData());
    // Once the run is up (a marker found at the start is moved aside), a link to a file outside
    // the data folder is planted where the marker belongs.
    const QString data = dataDir(home);
    QVERIFY(!data.isEmpty());
    const QString target = QDir(home.path()).filePath(QStringLiteral("precious"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious\n");
    }
    const QString marker = QDir(data).filePath(LastRunCrash::markerName);
    QVERIFY(QFile::link(target, marker));

    ::kill(static_cast<pid_t>(dying->processId()), SIGSEGV);
    QVERIFY(dying->waitForFinished(kLimitMs));
    QCOMPARE(dying->exitStatus(), QProcess::CrashExit);

    QCOMPARE(readAll(target), QByteArray("precious\n"));
    QVERIFY(!QFileInfo(marker).isSymLink());
    const QByteArray written = readAll(marker);
    QVERIFY2(written.contains("signal=11\nname=SIGSEGV\n"), written.constData());
}

QTEST_GUILESS_MAIN(TestFaultCrash)
#include "tst_fault_crash.moc"
