// Disk space, the network in use, the Internet check, the device information and the restart
// of the program, on this machine.
#include "core/AppInfo.h"
#include "platform/ConnectivityUtils.h"
#include "platform/DeviceInfoUtil.h"
#include "platform/NativeTool.h"
#include "platform/PlatformLog.h"
#include "platform/ToFixedTwo.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Converts a byte count to gibibytes (1073741824 is 2^30) and passes it through toFixedTwo, the
// form in which getDiskSpace reports its figures, so the two can be compared exactly.
double toFixedTwoOf(qint64 bytes) {
    return toFixedTwo(double(bytes) / 1073741824.0);
}

// Gives an empty list when the file cannot be opened, so the QTRY checks on its size simply keep
// polling until the probe has written it; empty lines are dropped.
QStringList lines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Whether this machine lets the tests send an echo at all (a ping socket, a raw socket, or
// the ping program).
bool echoPossible() {
    // Tries a datagram ICMP socket first, then a raw one; the first that opens is closed at once,
    // since only the permission is being probed.
    for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    // With neither socket allowed, a ping executable found on PATH is taken as enough.
    return !QStandardPaths::findExecutable("ping").isEmpty();
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void diskSpaceOfAFolder();
    void diskSpaceOfAFolderNotYetCreated();
    void diskSpaceOfEveryDisk();
    void networkConnectionInUse();
    void pingAnswersOnLoopback();
    void deviceInformation();
    void restartThroughTheScript();
    void restartWithoutTheScript();

private:
    // Holds the lines PlatformLog wrote during the current test; init empties it and points the
    // writer here, so each test sees only its own log.
    QStringList _logLines;
};

void TestShell::init() {
    _logLines.clear();
    PlatformLog::setWriter([this](const QString &line) { _logLines << line; });
}

void TestShell::cleanup() {
    // An empty writer detaches the lambda that captures this object before the next test.
    PlatformLog::setWriter({});
}

void TestShell::diskSpaceOfAFolder() {
    QTemporaryDir root;
    // QCoro::waitFor runs an event loop until the coroutine finishes, so the slot can check its
    // result in line.
    const QMap<QString, double> space = QCoro::waitFor(NativeTool::getDiskSpace(root.path()));
    // QMap keys come back sorted, so this list is in alphabetical order and also rules out any
    // extra key.
    QCOMPARE(space.keys(), (QStringList{"Available", "TotalSpace"}));
    const QStorageInfo volume(root.path());
    QCOMPARE(space.value("TotalSpace"), toFixedTwoOf(volume.bytesTotal()));
    QVERIFY(space.value("Available") > 0);
    QVERIFY(space.value("Available") <= space.value("TotalSpace"));
    // Each call writes two lines: the first repeats the path asked for, and the second carries a
    // result after "===".
    QCOMPARE(_logLines.size(), 2);
    QCOMPARE(_logLines.at(0), "getDiskSpace=" + root.path());
    QVERIFY(_logLines.at(1).startsWith("getDiskSpace="));
    QVERIFY(_logLines.at(1).contains("==="));
    const double available = QCoro::waitFor(NativeTool::getMaxEnabledDiskSize(root.path()));
    QVERIFY(qAbs(available - space.value("Available")) < 0.5); // free space moves meanwhile
}

void TestShell::diskSpaceOfAFolderNotYetCreated() {
    QTemporaryDir root;
    // The folder does not exist, yet the expected total is that of root's volume, where it would
    // be created; the call must also leave it uncreated.
    const QString planned = root.filePath("picked folder/halvoStorage");
    const QMap<QString, double> space = QCoro::waitFor(NativeTool::getDiskSpace(planned));
    QCOMPARE(space.value("TotalSpace"), toFixedTwoOf(QStorageInfo(root.path()).bytesTotal()));
    QVERIFY(space.value("Available") > 0);
    QVERIFY(!QFileInfo::exists(planned));
}

void TestShell::diskSpaceOfEveryDisk() {
    // An empty path asks about every disk, so its total must be at least any single volume's, and
    // its first log line has nothing after "=".
    const QMap<QString, double> all = QCoro::waitFor(NativeTool::getDiskSpace(QString()));
    QTemporaryDir root;
    const QMap<QString, double> one = QCoro::waitFor(NativeTool::getDiskSpace(root.path()));
    QVERIFY(all.value("TotalSpace") >= one.value("TotalSpace"));
    QCOMPARE(_logLines.first(), QStringLiteral("getDiskSpace="));
}

void TestShell::networkConnectionInUse() {
    const QMap<QString, QString> connection = QCoro::waitFor(NativeTool::getCurrentNetworkConnection());
    // "Unknown" must come with empty Port and Device and no Interface key; any other type must
    // come with Interface equal to Type, and getConnectionType must agree in both cases.
    if (connection.value("Type") == QLatin1String("Unknown")) {
        QCOMPARE(connection, (QMap<QString, QString>{{"Port", ""}, {"Device", ""}, {"Type", "Unknown"}}));
    } else {
        QCOMPARE(connection.keys(), (QStringList{"Interface", "Type"}));
        QCOMPARE(connection.value("Interface"), connection.value("Type"));
        QVERIFY(!connection.value("Type").isEmpty());
    }
    QCOMPARE(QCoro::waitFor(ConnectivityUtils::getConnectionType()), connection.value("Type"));
}

void TestShell::pingAnswersOnLoopback() {
    // Skips rather than fails, because without socket permission or a ping program no echo can be
    // sent at all.
    if (!echoPossible())
        QSKIP("this machine allows no ICMP echo to this user");
    QVERIFY(QCoro::waitFor(ConnectivityUtils::pingOnce("127.0.0.1")));
    // An unparsable host and an empty string must both resolve to false.
    QVERIFY(!QCoro::waitFor(ConnectivityUtils::pingOnce("not an address")));
    QVERIFY(!QCoro::waitFor(ConnectivityUtils::pingOnce("")));
}

void TestShell::deviceInformation() {
    const QVariantMap info = QCoro::waitFor(DeviceInfoUtil::getDeviceInfo());
    QCOMPARE(info.keys(), (QStringList{"arch", "model", "system", "version", "version.release"}));
    QVERIFY(!info.value("system").toString().isEmpty());
    QCOMPARE(info.value("version").toString(), AppInfo::version());
    QVERIFY(!info.value("model").toString().isEmpty());
    // version.release must be held as an int, not as a string of digits.
    QCOMPARE(info.value("version.release").typeId(), QMetaType::Int);
}

void TestShell::restartThroughTheScript() {
    // The probe sits next to the installed restart script, as the program does.
    QTemporaryDir root;
    const QString probeFile = root.filePath("starts");
    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PROBE_FILE", probeFile);
    first.setProcessEnvironment(environment);
    // PROBE_FILE tells the probe where to record each start, one pid per line.
    first.start(QStringLiteral(RESTART_PROBE), {});
    QVERIFY(first.waitForStarted());
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit); // ended by the script
    // Waits for the second line, written by the process the script started, which outlives first.
    QTRY_COMPARE_WITH_TIMEOUT(lines(probeFile).size(), 2, 30000);
    const QStringList pids = lines(probeFile);
    // Different pids prove the second start is a new process.
    QVERIFY(pids.at(0) != pids.at(1));
    const QStringList log = lines(probeFile + ".log");
    QVERIFY(!log.isEmpty());
    QVERIFY(log.first().startsWith("restartApplication= "));
    QVERIFY(log.first().endsWith("/start_main_run.sh"));
    // Exactly one log line: the script's path, with no error line after it.
    QCOMPARE(log.size(), 1);
}

void TestShell::restartWithoutTheScript() {
    // A copy of the probe in a folder without the script: it starts itself again and ends.
    QTemporaryDir root;
    const QString probe = root.filePath("halvo_network");
    // The copy is renamed halvo_network and sits in an empty folder, so no start_main_run.sh lies
    // beside it.
    QVERIFY(QFile::copy(QStringLiteral(RESTART_PROBE), probe));
    const QString probeFile = root.filePath("starts");
    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PROBE_FILE", probeFile);
    first.setProcessEnvironment(environment);
    first.start(probe, {});
    QVERIFY(first.waitForFinished(30000));
    // Without the script, the probe starts its copy itself and exits normally with 0.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(lines(probeFile).size(), 2, 30000);
    const QStringList log = lines(probeFile + ".log");
    QCOMPARE(log.size(), 2);
    // The log first names the script it looked for in the copy's folder, then an error, and still
    // a second start is recorded.
    QCOMPARE(log.at(0), "restartApplication= " + root.filePath("start_main_run.sh"));
    QVERIFY(log.at(1).startsWith("restartApplication=error: "));
}

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
