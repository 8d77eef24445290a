// The headless instance starved from outside: a start that fails before its event loop runs (a
// file where its data or storage folder belongs) ends within seconds with status 1 and its
// reason, left alone or sent SIGTERM, and lets go of the instance; 1,100 callers held open
// against an instance under a 1,024-descriptor limit leave its socket answering; callers that
// send nothing are closed after the idle limit; and a socket that stopped listening because the
// process ran out of descriptors listens again once descriptors are free.
#include "core/AppFolders.h"
#include "core/AppInfo.h"

#include "InstanceHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <csignal>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kStartLimitMs = 120000;
// A failed start ends within this, on a loaded machine.
constexpr int kFailedEndMs = 10000;

// The client's app data directory inside `home`, as the client names it.
QString dataDir(const InstanceHome &home) {
    AppInfo::nameApplication();
    return QDir(home.path() + QStringLiteral("/.local/share"))
        .filePath(QCoreApplication::organizationName() + QLatin1Char('/') +
                  QCoreApplication::applicationName() + QLatin1Char('/') + AppFolders::appFolderName);
}

// The instance's socket file in `home`'s runtime folder.
QString socketFile(const InstanceHome &home) {
    const QStringList sockets = QDir(home.runtimeDir()).entryList({QStringLiteral("*.sock")}, QDir::System);
    return sockets.isEmpty() ? QString() : QDir(home.runtimeDir()).filePath(sockets.first());
}

// A connection to `path` that sends nothing; -1 (errno set) when it cannot be made.
int holdConnection(const QString &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A full backlog makes connect() wait; never for ever.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

void closeAll(std::vector<int> &fds) {
    for (int fd : fds)
        ::close(fd);
    fds.clear();
}

// Opens `count` connections to the socket at `path` that send nothing, adding them to `held`;
// the reason the first one failed, empty when all were made.
QString holdConnections(const QString &path, int count, std::vector<int> &held) {
    for (int i = 0; i < count; ++i) {
        const int fd = holdConnection(path);
        if (fd < 0)
            return QStringLiteral("connection %1 failed: %2").arg(i).arg(qt_error_string(errno));
        held.push_back(fd);
    }
    return {};
}

// How many of `fds` the other side has closed.
int closedByPeer(const std::vector<int> &fds) {
    std::vector<pollfd> polls;
    for (int fd : fds)
        polls.push_back(pollfd{fd, POLLIN, 0});
    ::poll(polls.data(), polls.size(), 0);
    int closed = 0;
    for (const pollfd &p : polls) {
        char byte = 0;
        if ((p.revents & (POLLHUP | POLLERR)) != 0 ||
            ((p.revents & POLLIN) != 0 && ::recv(p.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0))
            ++closed;
    }
    return closed;
}

// The instance's status as JSON, or an empty object with the exit code in "exit".
QJsonObject status(InstanceHome &home) {
    const InstanceHome::Result result = home.run({QStringLiteral("status"), QStringLiteral("--json")}, 60000);
    QJsonObject reply = QJsonDocument::fromJson(result.out).object();
    reply.insert(QStringLiteral("exit"), result.exit);
    return reply;
}

bool endsOnSigterm(QProcess *process) {
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    return process->waitForFinished(30000) && process->exitStatus() == QProcess::NormalExit &&
           process->exitCode() == 0;
}

} // namespace

class TestFaultStarved : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failedStartEnds_data();
    void failedStartEnds();
    void heldConnectionsLeaveTheSocketAnswering();
    void silentCallersAreClosed();
    void socketListensAgainAfterDescriptorsRanOut();

private:
    rlimit _limit{};
};

void TestFaultStarved::initTestCase() {
    // This test holds over a thousand connections itself.
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &_limit), 0);
    if (_limit.rlim_max != RLIM_INFINITY && _limit.rlim_max < 2048)
        QSKIP("the hard limit of open files is below 2,048");
    rlimit raised = _limit;
    raised.rlim_cur = raised.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(raised.rlim_max, 65536);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    _limit = raised;
}

void TestFaultStarved::failedStartEnds_data() {
    QTest::addColumn<bool>("atTheFolder");
    QTest::addColumn<bool>("terminate");
    QTest::newRow("data folder is a file") << true << false;
    QTest::newRow("data folder is a file, SIGTERM") << true << true;
    QTest::newRow("data folder's parent is a file") << false << false;
    QTest::newRow("data folder's parent is a file, SIGTERM") << false << true;
}

void TestFaultStarved::failedStartEnds() {
    QFETCH(bool, atTheFolder);
    QFETCH(bool, terminate);
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QVERIFY(home.valid());
    // The data folder (which holds the storage folder too) lives under the XDG data folder.
    const QString folder = dataDir(home);
    const QString blocked = atTheFolder ? folder : QFileInfo(folder).absolutePath();
    QVERIFY(QDir().mkpath(QFileInfo(blocked).absolutePath()));
    {
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder\n");
    }

    QProcess *run = home.launch({QStringLiteral("--headless")});
    QVERIFY2(InstanceHome::waitForLine(run, "cannot start", kStartLimitMs) ||
                 run->state() == QProcess::NotRunning,
             InstanceHome::output(run).constData());
    QElapsedTimer since;
    since.start();
    // A service manager stopping it at that moment: it still ends with the failure's status.
    if (terminate && run->state() == QProcess::Running)
        ::kill(static_cast<pid_t>(run->processId()), SIGTERM);
    QVERIFY2(run->waitForFinished(kFailedEndMs), InstanceHome::output(run).constData());
    QVERIFY(since.elapsed() < kFailedEndMs);
    const QByteArray out = InstanceHome::output(run);
    QCOMPARE(run->exitStatus(), QProcess::NormalExit);
    QVERIFY2(run->exitCode() == 1, out.constData());
    const QByteArray reason = "cannot start: cannot create the folder " + QFile::encodeName(folder);
    QVERIFY2(out.contains(atTheFolder ? reason + ": a file of that name is in the way" : reason),
             out.constData());
    // It let go of the instance: nothing answers, and the next launch is the instance.
    QCOMPARE(home.run({QStringLiteral("status")}).exit, 3);
}

void TestFaultStarved::heldConnectionsLeaveTheSocketAnswering() {
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    // The instance runs under the common 1,024-descriptor soft limit.
    rlimit lowered = _limit;
    lowered.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    QProcess *node = home.launch({QStringLiteral("--headless")});
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &_limit), 0);
    QVERIFY2(InstanceHome::waitForLine(node, "running headless", kStartLimitMs),
             InstanceHome::output(node).constData());
    const QString path = socketFile(home);
    QVERIFY(!path.isEmpty());

    std::vector<int> held;
    if (const QString failure = holdConnections(path, 1100, held); !failure.isEmpty()) {
        closeAll(held);
        QFAIL(qPrintable(failure));
    }
    // Still held on this side, the socket answers.
    const QJsonObject reply = status(home);
    const int exit = reply.value(QStringLiteral("exit")).toInt();
    const bool hasNode = reply.contains(QStringLiteral("node"));
    closeAll(held);
    QCOMPARE(exit, 0);
    QVERIFY(hasNode);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY2(InstanceHome::waitForLine(node, "to make room for a new one", 30000),
             InstanceHome::output(node).right(3000).constData());
    QVERIFY2(endsOnSigterm(node), InstanceHome::output(node).right(3000).constData());
}

void TestFaultStarved::silentCallersAreClosed() {
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QProcessEnvironment idle;
    idle.insert(QStringLiteral("HALVO_INSTANCE_IDLE_MS"), QStringLiteral("500"));
    QProcess *node = home.launch({QStringLiteral("--headless")}, idle);
    QVERIFY2(InstanceHome::waitForLine(node, "running headless", kStartLimitMs),
             InstanceHome::output(node).constData());
    const QString path = socketFile(home);

    // Fewer than the instance holds at once: only the idle limit closes them.
    std::vector<int> held;
    if (const QString failure = holdConnections(path, 40, held); !failure.isEmpty()) {
        closeAll(held);
        QFAIL(qPrintable(failure));
    }
    QDeadlineTimer deadline(30000);
    while (closedByPeer(held) < int(held.size()) && !deadline.hasExpired())
        QTest::qWait(50);
    const int closed = closedByPeer(held);
    closeAll(held);
    QCOMPARE(closed, 40);
    QVERIFY2(InstanceHome::waitForLine(node, "that sent no request in time", 30000),
             InstanceHome::output(node).right(3000).constData());
    QCOMPARE(status(home).value(QStringLiteral("exit")).toInt(), 0);
    QVERIFY2(endsOnSigterm(node), InstanceHome::output(node).right(3000).constData());
}

void TestFaultStarved::socketListensAgainAfterDescriptorsRanOut() {
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QProcessEnvironment idle;
    idle.insert(QStringLiteral("HALVO_INSTANCE_IDLE_MS"), QStringLiteral("500"));
    QProcess *node = home.launch({QStringLiteral("--headless")}, idle);
    // Its start-up, node configuration and first start of the node done (the node does not get
    // online without a network): only callers need descriptors from here on.
    QVERIFY2(InstanceHome::waitForLine(node, "halvo_network: the node ", kStartLimitMs),
             InstanceHome::output(node).constData());
    const QString path = socketFile(home);
    const pid_t pid = static_cast<pid_t>(node->processId());

    // The instance's soft limit a few descriptors above what it holds now: callers use them up.
    const int open =
        QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size();
    QVERIFY(open > 0);
    rlimit original{};
    QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, nullptr, &original), 0);
    rlimit tight = original;
    tight.rlim_cur = rlim_t(open + 3);
    QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);
    std::vector<int> held;
    QDeadlineTimer deadline(30000);
    while (QFileInfo::exists(path) && !deadline.hasExpired()) {
        const int fd = holdConnection(path);
        if (fd >= 0)
            held.push_back(fd);
        else
            QTest::qWait(50);
    }
    const bool lost = !QFileInfo::exists(path);
    closeAll(held);
    QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &original, nullptr), 0);
    QVERIFY2(lost, "the socket kept listening under the tight limit");

    // Descriptors are free again: the socket is back and answers.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 20000);
    QCOMPARE(status(home).value(QStringLiteral("exit")).toInt(), 0);
    QVERIFY2(InstanceHome::waitForLine(node, "stopped listening", 30000) &&
                 InstanceHome::waitForLine(node, "listens again", 30000),
             InstanceHome::output(node).right(3000).constData());
    QVERIFY2(endsOnSigterm(node), InstanceHome::output(node).right(3000).constData());
}

QTEST_GUILESS_MAIN(TestFaultStarved)
#include "tst_fault_starved.moc"
