// One instance per home, the headless node and the command line, with the real engine against
// a devnet: a second launch brings the first to the front and ends; two launches at once leave
// one instance; a killed instance's lock and socket block nobody; status, start, stop, bind and
// logs against a headless node, in text and JSON, and its clean end on SIGTERM.
#include "DevnetProcess.h"
#include "InstanceHome.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <csignal>

namespace {

// A node start on a busy machine, with the engine registering at the devnet.
constexpr int kStartLimitMs = 90000;

QJsonObject parsed(const QByteArray &out) {
    return QJsonDocument::fromJson(out).object();
}

} // namespace

class TestE2eInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void secondLaunchRaisesTheFirst();
    void twoLaunchesAtOnceLeaveOne();
    void killedInstanceBlocksNobody();
    void commandsAgainstAHeadlessNode();
    void startDuringAStopWaitsForIt();

private:
    QString issueCode();
    // The instance's status as JSON once `check` holds for it (asked again while it does not).
    QJsonObject statusWhen(InstanceHome &home, const std::function<bool(const QJsonObject &)> &check);
    void endsCleanly(QProcess *process);

    DevnetProcess _devnet;
    QTemporaryDir _assets;
};

void TestE2eInstance::initTestCase() {
    QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
    QVERIFY(_assets.isValid());
    QVERIFY2(_devnet.clientAssets(qEnvironmentVariable("HALVO_ASSETS_DIR"), _assets.path()),
             qPrintable(_devnet.errorText()));
}

QString TestE2eInstance::issueCode() {
    QProcess issue;
    issue.start(DevnetProcess::program(), {"--port", QString::number(_devnet.port()), "--issue-code"});
    if (!issue.waitForFinished(20000))
        return {};
    // The code, then the account in brackets.
    return QString::fromUtf8(issue.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 0, 0);
}

QJsonObject TestE2eInstance::statusWhen(InstanceHome &home,
                                        const std::function<bool(const QJsonObject &)> &check) {
    QJsonObject status;
    for (int attempt = 0; attempt < 120; ++attempt) {
        const InstanceHome::Result result = home.run({"status", "--json"});
        status = parsed(result.out);
        if (result.exit == 0 && check(status))
            return status;
        QTest::qWait(500);
    }
    return status;
}

void TestE2eInstance::endsCleanly(QProcess *process) {
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    QVERIFY2(process->waitForFinished(15000), InstanceHome::output(process).right(3000).constData());
    const QByteArray out = InstanceHome::output(process);
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QVERIFY2(process->exitCode() == 0, out.right(3000).constData());
    QVERIFY2(out.contains("exit: done"), out.right(3000).constData());
}

void TestE2eInstance::secondLaunchRaisesTheFirst() {
    InstanceHome home(_assets.path());
    QProcessEnvironment offscreen;
    offscreen.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess *first = home.launch({}, offscreen);
    QVERIFY2(InstanceHome::waitForLine(first, "instance: listening", kStartLimitMs),
             InstanceHome::output(first).right(3000).constData());

    const InstanceHome::Result second = home.run({}, 120000, offscreen);
    QVERIFY2(!second.crashed, second.err.constData());
    QCOMPARE(second.exit, 0);
    QVERIFY2(InstanceHome::waitForLine(first, "instance: raising the window", 30000),
             InstanceHome::output(first).right(3000).constData());
    QCOMPARE(first->state(), QProcess::Running);

    const QJsonObject status =
        statusWhen(home, [](const QJsonObject &s) { return s.contains("windowShown"); });
    QCOMPARE(status.value("mode").toString(), QStringLiteral("windowed"));
    QCOMPARE(status.value("windowShown").toBool(), true);
    QCOMPARE(status.value("pid").toInteger(), first->processId());
    endsCleanly(first);
}

void TestE2eInstance::twoLaunchesAtOnceLeaveOne() {
    InstanceHome home(_assets.path());
    QProcess *a = home.launch({"--headless"});
    QProcess *b = home.launch({"--headless"});
    // Exactly one of them ends, handing over to the other.
    QVERIFY(a->waitForFinished(60000) || b->waitForFinished(1000));
    QProcess *ended = a->state() == QProcess::NotRunning ? a : b;
    QProcess *running = ended == a ? b : a;
    QVERIFY2(ended->exitCode() == 0, InstanceHome::output(ended).constData());
    QVERIFY2(InstanceHome::output(ended).contains("running headless"),
             InstanceHome::output(ended).constData());
    QCOMPARE(running->state(), QProcess::Running);
    const QJsonObject status = statusWhen(home, [](const QJsonObject &) { return true; });
    QCOMPARE(status.value("pid").toInteger(), running->processId());
    QCOMPARE(status.value("mode").toString(), QStringLiteral("headless"));
    endsCleanly(running);
}

void TestE2eInstance::killedInstanceBlocksNobody() {
    InstanceHome home(_assets.path());
    QProcess *first = home.launch({"--headless"});
    QVERIFY2(InstanceHome::waitForLine(first, "the node is running", kStartLimitMs),
             InstanceHome::output(first).right(3000).constData());
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(10000));
    // It left its lock file and its socket file behind.
    const QStringList left = QDir(home.runtimeDir()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    QVERIFY2(left.filter(".lock").size() == 1 && left.filter(".sock").size() == 1,
             qPrintable(left.join(' ')));

    // Nobody answers on the socket and nobody holds the lock: nothing runs.
    QCOMPARE(home.run({"status"}).exit, 3);
    // A new instance takes the name over, and its node the repository the killed engine held.
    QProcess *next = home.launch({"--headless"});
    QVERIFY2(InstanceHome::waitForLine(next, "the node is running", kStartLimitMs),
             InstanceHome::output(next).right(3000).constData());
    const QJsonObject status = statusWhen(
        home, [](const QJsonObject &s) { return s.value("node").toObject().value("running").toBool(); });
    QCOMPARE(status.value("pid").toInteger(), next->processId());
    endsCleanly(next);
}

void TestE2eInstance::commandsAgainstAHeadlessNode() {
    InstanceHome home(_assets.path());
    QProcess *node = home.launch({"--headless"});
    QVERIFY2(InstanceHome::waitForLine(node, "the node is running", kStartLimitMs),
             InstanceHome::output(node).right(3000).constData());

    // status, JSON: online, and the socket only its owner may use.
    const QJsonObject online = statusWhen(
        home, [](const QJsonObject &s) { return s.value("node").toObject().value("online").toBool(); });
    QCOMPARE(online.value("ok").toBool(), true);
    QCOMPARE(online.value("mode").toString(), QStringLiteral("headless"));
    QVERIFY(online.value("node").toObject().value("nodeId").toString().startsWith("e_"));
    const QFile::Permissions everyone{QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther};
    QCOMPARE(QFileInfo(online.value("socket").toString()).permissions() & everyone,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
    // status, text.
    InstanceHome::Result result = home.run({"status"});
    QCOMPARE(result.exit, 0);
    QVERIFY2(result.out.contains("node: online") && result.out.contains("account: not bound") &&
                 result.out.contains("instance: headless"),
             result.out.constData());

    // stop, text; stopping again is done already; bind needs a running node.
    result = home.run({"stop"});
    QVERIFY2(result.exit == 0 && result.out.contains("the node is stopped"),
             (result.out + result.err).constData());
    result = home.run({"stop", "--json"});
    QCOMPARE(result.exit, 0);
    QCOMPARE(parsed(result.out).value("node").toObject().value("state").toString(),
             QStringLiteral("stopped"));
    const QString code = issueCode();
    QCOMPARE(code.size(), 36);
    result = home.run({"bind", code});
    QVERIFY2(result.exit == 1 && result.err.contains("not running"), result.err.constData());

    // start, JSON.
    result = home.run({"start", "--json"});
    QCOMPARE(result.exit, 0);
    QCOMPARE(parsed(result.out).value("ok").toBool(), true);
    QCOMPARE(parsed(result.out).value("node").toObject().value("running").toBool(), true);

    // bind: a code the network never issued is refused; an issued one binds, once.
    result = home.run({"bind", "6f1c2a9e-3b4d-4c5e-8f70-1a2b3c4d5e6f", "--json"});
    QCOMPARE(result.exit, 1);
    QCOMPARE(parsed(result.out).value("code").toInt(), 1026);
    result = home.run({"bind", code});
    QVERIFY2(result.exit == 0 && result.out.contains("bound to account"),
             (result.out + result.err).constData());
    const QString account = QString::fromUtf8(result.out).trimmed().section(' ', -1);
    const QJsonObject bound = statusWhen(home, [](const QJsonObject &) { return true; });
    QCOMPARE(bound.value("node").toObject().value("account").toString(), account);
    result = home.run({"bind", code, "--json"});
    QCOMPARE(result.exit, 1);
    QCOMPARE(parsed(result.out).value("ok").toBool(true), false);

    // logs: the node's log lines, as text and as JSON lines.
    result = home.run({"logs"});
    QCOMPARE(result.exit, 0);
    QVERIFY2(!result.out.trimmed().isEmpty() && !result.out.startsWith('{'),
             result.out.left(500).constData());
    result = home.run({"logs", "--json"});
    QCOMPARE(result.exit, 0);
    QVERIFY(parsed(result.out.split('\n').first()).contains("msg"));
    // logs -f streams until the caller ends it: a stop and start of the node shows up in it.
    QProcess *follow = home.launch({"logs", "-f"});
    QVERIFY(InstanceHome::waitForLine(follow, "\n", 30000));
    const qsizetype before = InstanceHome::output(follow).size();
    QCOMPARE(home.run({"stop"}).exit, 0);
    QTRY_VERIFY_WITH_TIMEOUT(InstanceHome::output(follow).size() > before, 30000);
    QCOMPARE(follow->state(), QProcess::Running);
    follow->kill();
    follow->waitForFinished(5000);

    // The instance goes on after its caller went away, and ends on SIGTERM by the exit path.
    QCOMPARE(home.run({"start"}).exit, 0);
    endsCleanly(node);
    QCOMPARE(home.run({"status"}).exit, 3);
}

void TestE2eInstance::startDuringAStopWaitsForIt() {
    InstanceHome home(_assets.path());
    QProcess *node = home.launch({"--headless"});
    QVERIFY2(InstanceHome::waitForLine(node, "the node is running", kStartLimitMs),
             InstanceHome::output(node).right(3000).constData());

    // A stop under way (its engine call made, its check of the node's state pending), then a start.
    QProcess *stop = home.launch({"stop"});
    QVERIFY2(InstanceHome::waitForLine(node, "stopDaemon=", 60000),
             InstanceHome::output(node).right(3000).constData());
    const InstanceHome::Result start = home.run({"start", "--json"});
    QVERIFY(stop->waitForFinished(60000));
    QVERIFY2(stop->exitCode() == 0 && InstanceHome::output(stop).contains("the node is stopped"),
             InstanceHome::output(stop).constData());
    // The start waited for the stop, then started the node: it runs, as the last request asked.
    QVERIFY2(start.exit == 0, (start.out + start.err).constData());
    QCOMPARE(parsed(start.out).value("message").toString(), QStringLiteral("the node is running"));
    const QJsonObject status = statusWhen(home, [](const QJsonObject &) { return true; });
    QCOMPARE(status.value("node").toObject().value("running").toBool(), true);
    endsCleanly(node);
}

QTEST_GUILESS_MAIN(TestE2eInstance)
#include "tst_e2e_instance.moc"
