// Kills and starves the client's writers. A child (fault_writer: the client's own store, log and
// configuration code) writes in a loop; this test kills it with SIGKILL at seeded random moments,
// many times, starting it again after each kill, and checks every file as a new start of the
// client reads it: readable, nothing lost that had been reported saved, the node configuration
// whole. Then the same writers on a full disk (a 1 MiB tmpfs where this machine lets us mount
// one, and a file-size limit, which works everywhere): the write that does not fit fails with a
// clear reason, the good file stays, and the process goes on writing.
#include "FaultFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString writerProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fault_writer"));
}

// The child's own home, so its app folders (logs, the node's repository) are the test's.
QProcessEnvironment childEnvironment(const QString &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    return env;
}

QString assetConfig() {
    return QDir(qEnvironmentVariable("HALVO_ASSETS_DIR")).filePath(QStringLiteral("configs/config.toml"));
}

// The newest value a file holds, through the client's reader of that kind of file.
qint64 check(const QString &what, const QString &path) {
    if (what == QLatin1String("prefs"))
        return FaultFiles::checkPrefs(path);
    if (what == QLatin1String("history"))
        return FaultFiles::checkHistory(QFileInfo(path).absolutePath());
    if (what == QLatin1String("config"))
        return FaultFiles::checkConfig(path, assetConfig());
    return FaultFiles::checkLogs(path);
}

// A running fault_writer and the lines it printed.
class Writer {
public:
    bool start(const QStringList &args, const QString &home) {
        _process.setProcessEnvironment(childEnvironment(home));
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(writerProgram(), args);
        return _process.waitForStarted(10000);
    }
    // Reads output for `ms` at most or until a line holding `marker` arrives (empty: the whole
    // span); true when the marker arrived.
    bool read(int ms, const QByteArray &marker = {}) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            _output += _process.readAll();
            if (!marker.isEmpty() && _output.contains(marker))
                return true;
            const qint64 left = ms - timer.elapsed();
            if (left <= 0 || _process.state() == QProcess::NotRunning)
                return false;
            _process.waitForReadyRead(static_cast<int>(left));
        }
    }
    void kill() {
        if (_process.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(_process.processId()), SIGKILL);
        _process.waitForFinished(10000);
        _output += _process.readAll();
    }
    bool waitForEnd(int ms) {
        const bool ended = _process.waitForFinished(ms);
        _output += _process.readAll();
        return ended;
    }
    int exitCode() const { return _process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }
    // The file the writer named ("path …").
    QString path() const {
        static const QRegularExpression line(QStringLiteral("(?m)^path (.+)$"));
        return line.match(QString::fromUtf8(_output)).captured(1).trimmed();
    }
    // The newest value reported saved ("saved N"), 0 when none.
    qint64 newestSaved() const {
        static const QRegularExpression line(QStringLiteral("(?m)^saved (\\d+)$"));
        qint64 newest = 0;
        for (auto it = line.globalMatch(QString::fromUtf8(_output)); it.hasNext();)
            newest = std::max(newest, it.next().captured(1).toLongLong());
        return newest;
    }
    const QByteArray &output() const { return _output; }

private:
    QProcess _process;
    QByteArray _output;
};

// A small tmpfs of this test's own, unmounted at the end; not mounted where we may not.
class SmallDisk {
public:
    explicit SmallDisk(const QString &dir) : _dir(dir) {
        _mounted = QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=1m"), QStringLiteral("tmpfs"), dir}) == 0;
    }
    ~SmallDisk() {
        if (_mounted)
            QProcess::execute(QStringLiteral("umount"), {_dir});
    }
    bool mounted() const { return _mounted; }

private:
    QString _dir;
    bool _mounted = false;
};

} // namespace

class TestFaultKill : public QObject {
    Q_OBJECT

private slots:
    void killedMidWriteLosesNothing_data();
    void killedMidWriteLosesNothing();
    void fullDiskKeepsTheGoodFile_data();
    void fullDiskKeepsTheGoodFile();
};

void TestFaultKill::killedMidWriteLosesNothing_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("spanMs"); // the kill comes within this span after the first save

    QTest::newRow("preferences") << "prefs" << 60 << 60;
    QTest::newRow("history record") << "history" << 40 << 60;
    QTest::newRow("log batch") << "logs" << 40 << 60;
    QTest::newRow("node configuration") << "config" << 15 << 150;
}

void TestFaultKill::killedMidWriteLosesNothing() {
    QFETCH(QString, what);
    QFETCH(int, rounds);
    QFETCH(int, spanMs);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString dir = home.filePath(QStringLiteral("store"));
    QRandomGenerator random(19u + static_cast<quint32>(qHash(what)));
    qint64 onDisk = 0;
    int killedAfterSaves = 0;
    for (int round = 0; round < rounds; ++round) {
        Writer writer;
        QVERIFY(writer.start({what, dir, QString::number(onDisk + 1)}, home.path()));
        QVERIFY2(writer.read(60000, "saved "), writer.output().right(2000).constData());
        writer.read(static_cast<int>(random.bounded(spanMs + 1)));
        writer.kill();
        const qint64 reported = writer.newestSaved();
        QVERIFY2(reported > onDisk, writer.output().right(2000).constData());
        killedAfterSaves += reported > onDisk + 1 ? 1 : 0;

        // What a new start of the client reads.
        const QString path = writer.path();
        QVERIFY2(!path.isEmpty(), writer.output().right(2000).constData());
        qint64 value = -1;
        try {
            value = check(what, path);
        } catch (const std::exception &error) {
            QFAIL(qPrintable(QStringLiteral("round %1, after value %2 was saved: %3")
                                 .arg(round)
                                 .arg(reported)
                                 .arg(QString::fromUtf8(error.what()))));
        }
        // Everything reported saved is there; at most the write under way when the kill came
        // landed as well.
        QVERIFY2(
            value == reported || value == reported + 1,
            qPrintable(
                QStringLiteral("round %1: saved %2, the file holds %3").arg(round).arg(reported).arg(value)));
        onDisk = value;
    }
    // The kills landed while writes were going on, not only after the first one.
    QVERIFY(killedAfterSaves > 0);
}

void TestFaultKill::fullDiskKeepsTheGoodFile_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("tmpfs");     // else a file-size limit in the child
    QTest::addColumn<QString>("reason"); // in the failure's text

    QTest::newRow("preferences, small disk") << "prefs" << true << "No space left on device";
    QTest::newRow("preferences, file-size limit") << "prefs" << false << "File too large";
    QTest::newRow("history, small disk") << "history" << true << "full";
    QTest::newRow("history, file-size limit") << "history" << false << "";
    QTest::newRow("node configuration, small disk") << "config" << true << "";
    QTest::newRow("node configuration, file-size limit") << "config" << false << "";
}

void TestFaultKill::fullDiskKeepsTheGoodFile() {
    QFETCH(QString, what);
    QFETCH(bool, tmpfs);
    QFETCH(QString, reason);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::unique_ptr<SmallDisk> disk;
    if (tmpfs) {
        disk = std::make_unique<SmallDisk>(home.path());
        if (!disk->mounted())
            QSKIP("no tmpfs can be mounted here; the file-size limit rows cover the case");
    }
    const QString dir = home.filePath(QStringLiteral("store"));
    Writer writer;
    QVERIFY(writer.start(
        {QStringLiteral("full-") + what, dir, tmpfs ? QStringLiteral("0") : QStringLiteral("524288")},
        home.path()));
    QVERIFY2(writer.waitForEnd(60000), writer.output().right(2000).constData());
    const QString out = QString::fromUtf8(writer.output());
    QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
             qPrintable(out.right(2000)));
    // The big write failed with its reason, and the process went on writing.
    const qsizetype failed = out.indexOf(QLatin1String("failed: "));
    QVERIFY2(failed >= 0, qPrintable(out.right(2000)));
    QVERIFY2(out.mid(failed).section(QLatin1Char('\n'), 0, 0).contains(reason, Qt::CaseInsensitive),
             qPrintable(out.right(2000)));
    QVERIFY2(out.contains(QLatin1String("saved after")) && out.contains(QLatin1String("alive")),
             qPrintable(out.right(2000)));
    // The file holds the last good value, never a piece of the big one.
    try {
        QCOMPARE(check(what, writer.path()), qint64(2));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    if (what == QLatin1String("prefs")) // no half-written copy left beside it
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("preferences.json")});
}

QTEST_GUILESS_MAIN(TestFaultKill)
#include "tst_fault_kill.moc"
