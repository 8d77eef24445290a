// The command line's answers when there is nothing to talk to or nothing to run: no instance
// (exit 3), a usage error (exit 2, checked before any instance is looked for; an identity code
// masked, control characters escaped), a headless start over a damaged default configuration
// (a message and status 1, no crash), and over a damaged node's own configuration (kept as
// ".damaged" and rebuilt, as the window does); a launch while the running instance is ending (it
// waits and then runs; a start is refused meanwhile). Against a headless instance without a
// network: requests with fields of the wrong type answered as usage errors on the socket itself,
// the node's log shown with its control characters escaped, and "logs -f" ending when the reader
// of its output goes away. The real halvo_network runs as a child with a home of its own and no
// display.
#include "InstanceHome.h"
#include "core/AppFolders.h"
#include "core/AppInfo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// The headless start (the folders, the logs, the bridge) on a busy machine.
constexpr int kStartLimitMs = 120000;

// Lines of the node's log as the engine writes them, holding what a terminal would obey: a server
// message retitling the window and clearing the screen, a message with a line break of its own,
// and a line that is not JSON with colour sequences.
const QByteArray planted = QByteArrayLiteral(
    "{\"ts\":\"2026-01-02T03:04:05+00:00\",\"level\":\"WARNING\",\"logger\":\"node\",\"msg\":"
    "\"server said \\u001b]0;owned\\u0007\\u001b[2J done\"}\n"
    "{\"ts\":\"2026-01-02T03:04:06+00:00\",\"level\":\"INFO\",\"logger\":\"node\",\"msg\":"
    "\"first\\nINFO forged line\"}\n"
    "plain \x1b[31mred\x1b[0m \xc2\x9b line\n");

bool holdsControls(const QByteArray &text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f)
            return true;
    }
    // C1 in UTF-8.
    for (char second = '\x80'; second != '\xa0'; ++second)
        if (text.contains(QByteArray("\xc2") + second))
            return true;
    return false;
}

} // namespace

class TestInstance : public QObject {
    Q_OBJECT

private slots:
    void noInstanceExitsThree_data();
    void noInstanceExitsThree();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void damagedConfigurationEndsWithAMessage_data();
    void damagedConfigurationEndsWithAMessage();
    void damagedNodeConfigurationIsRebuilt_data();
    void damagedNodeConfigurationIsRebuilt();
    void wrongFieldTypesAnsweredAsUsage_data();
    void wrongFieldTypesAnsweredAsUsage();
    void logShownWithControlsEscaped();
    void followEndsWhenItsReaderLeaves_data();
    void followEndsWhenItsReaderLeaves();
    void launchDuringAnExitWaitsForIt();

private:
    // A headless instance (the real engine, no network), started on first use.
    InstanceHome &running();
    // Appends to the node's log of that instance, as its engine writes it.
    bool appendToNodeLog(const QByteArray &lines);

    std::unique_ptr<InstanceHome> _running;
};

InstanceHome &TestInstance::running() {
    if (_running)
        return *_running;
    _running = std::make_unique<InstanceHome>(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QProcess *node = _running->launch({"--headless"});
    if (!InstanceHome::waitForLine(node, "running headless", kStartLimitMs))
        qWarning("the headless instance did not start: %s",
                 InstanceHome::output(node).right(3000).constData());
    return *_running;
}

bool TestInstance::appendToNodeLog(const QByteArray &lines) {
    QDirIterator data(running().path() + "/.local/share", {AppFolders::appFolderName}, QDir::Dirs,
                      QDirIterator::Subdirectories);
    if (!data.hasNext())
        return false;
    const QString logs = QDir(data.next()).filePath("logs");
    QDir().mkpath(logs);
    QFile log(QDir(logs).filePath("edge.log"));
    return log.open(QIODevice::Append) && log.write(lines) == lines.size();
}

void TestInstance::noInstanceExitsThree_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("status") << QStringList{"status"};
    QTest::newRow("start") << QStringList{"start"};
    QTest::newRow("stop --json") << QStringList{"stop", "--json"};
    QTest::newRow("bind") << QStringList{"bind", "6f1c2a9e-3b4d-4c5e-8f70-1a2b3c4d5e6f"};
    QTest::newRow("logs -f") << QStringList{"logs", "-f"};
}

void TestInstance::noInstanceExitsThree() {
    QFETCH(QStringList, args);
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    const InstanceHome::Result result = home.run(args);
    QVERIFY2(!result.crashed, result.err.constData());
    QCOMPARE(result.exit, 3);
    if (args.contains("--json")) {
        const QJsonObject reply = QJsonDocument::fromJson(result.out).object();
        QCOMPARE(reply.value("ok").toBool(true), false);
        QCOMPARE(reply.value("exit").toInt(), 3);
        QVERIFY(reply.value("message").toString().contains("is not running"));
    } else {
        QVERIFY2(result.err.contains("halvo_network is not running; start it with halvo_network --headless"),
                 result.err.constData());
        QVERIFY(result.out.isEmpty());
    }
}

void TestInstance::usageErrorsExitTwo_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("reason");
    // What the answer must not hold (in text and in JSON).
    QTest::addColumn<QByteArray>("absent");
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray("unknown command")
                                     << QByteArray();
    QTest::newRow("unknown option") << QStringList{"status", "--verbose"} << QByteArray("unknown option")
                                    << QByteArray();
    QTest::newRow("bind without a code")
        << QStringList{"bind"} << QByteArray("needs an identity code") << QByteArray();
    // Whatever was typed as the code may be a secret: masked as the instance masks it.
    QTest::newRow("bind with a bad code")
        << QStringList{"bind", "12345"} << QByteArray("not an identity code") << QByteArray("12345");
    QTest::newRow("bind with a long code") << QStringList{"bind", "secret-" + QString(100 * 1024, 'x')}
                                           << QByteArray("not an identity code") << QByteArray("secret-xxxx");
    // The version digit (13th) must be 0 to 8, the variant digit (17th) 8, 9, a or b.
    QTest::newRow("bind with a bad variant")
        << QStringList{"bind", "6f1c2a9e-3b4d-4c5e-cf70-1a2b3c4d5e6f"} << QByteArray("not an identity code")
        << QByteArray("6f1c2a9e-3b4d-4c5e-cf70-1a2b3c4d5e6f");
    QTest::newRow("bind with two codes") << QStringList{"bind", "00000000-0000-0000-0000-000000000000", "x"}
                                         << QByteArray("one identity code") << QByteArray();
    QTest::newRow("status with an argument")
        << QStringList{"status", "now"} << QByteArray("takes no arguments") << QByteArray();
    QTest::newRow("follow without logs")
        << QStringList{"status", "-f"} << QByteArray("-f goes with logs") << QByteArray();
    QTest::newRow("headless with a command")
        << QStringList{"--headless", "status"} << QByteArray("--headless") << QByteArray();
    // A terminal would retitle its window and clear the screen.
    QTest::newRow("unknown command with escapes")
        << QStringList{"\x1b]0;owned\x07\x1b[2J"} << QByteArray("unknown command") << QByteArray("\x1b");
}

void TestInstance::usageErrorsExitTwo() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, reason);
    QFETCH(QByteArray, absent);
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    const InstanceHome::Result result = home.run(args);
    QCOMPARE(result.exit, 2);
    QVERIFY2(result.err.contains(reason), result.err.left(500).constData());
    QVERIFY2(result.err.contains("usage: halvo_network"), result.err.left(500).constData());
    QVERIFY(absent.isEmpty() || !result.err.contains(absent));

    const InstanceHome::Result json = home.run(args + QStringList{"--json"});
    QCOMPARE(json.exit, 2);
    const QJsonObject reply = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(reply.value("exit").toInt(), 2);
    QVERIFY2(reply.value("message").toString().contains(QString::fromUtf8(reason)),
             json.out.left(500).constData());
    QVERIFY(absent.isEmpty() || !json.out.contains(absent));
}

void TestInstance::damagedConfigurationEndsWithAMessage_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::newRow("not TOML") << QByteArray("[Network\nAPIURL = \"http://");
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[[[", 6);
    QTest::newRow("empty") << QByteArray();
}

void TestInstance::damagedConfigurationEndsWithAMessage() {
    QFETCH(QByteArray, config);
    // A copy of the assets whose node configuration is damaged.
    QTemporaryDir assets;
    const QString from = qEnvironmentVariable("HALVO_ASSETS_DIR");
    QVERIFY(QProcess::execute("cp", {"-r", from + "/.", assets.path()}) == 0);
    QFile file(QDir(assets.path()).filePath("configs/config.toml"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(config);
    file.close();

    InstanceHome home(assets.path());
    const InstanceHome::Result result = home.run({"--headless"});
    QVERIFY2(!result.crashed, result.err.constData());
    QCOMPARE(result.exit, 1);
    QVERIFY2(result.err.contains("the node configuration cannot be read"), result.err.constData());
    // It let go of the instance on its way out: the command line finds nobody.
    QCOMPARE(home.run({"status"}).exit, 3);
}

void TestInstance::damagedNodeConfigurationIsRebuilt_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::newRow("not TOML") << QByteArray("[Network\nAPIURL = \"http://");
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[[[", 6);
    QTest::newRow("empty") << QByteArray();
}

void TestInstance::damagedNodeConfigurationIsRebuilt() {
    QFETCH(QByteArray, config);
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QVERIFY(home.valid());
    // The node's own configuration in the app data directory the client names in that home.
    AppInfo::nameApplication();
    const QString own = QDir(home.path() + QStringLiteral("/.local/share"))
                            .filePath(QCoreApplication::organizationName() + QLatin1Char('/') +
                                      QCoreApplication::applicationName() + QLatin1Char('/') +
                                      AppFolders::appFolderName + QStringLiteral("/.halvoedge/config.toml"));
    QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
    {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
    }

    QProcess *run = home.launch({"--headless"});
    QVERIFY2(InstanceHome::waitForLine(run, "running headless", 120000),
             InstanceHome::output(run).constData());
    QVERIFY2(InstanceHome::output(run).contains("rebuilt, the damaged file kept as"),
             InstanceHome::output(run).constData());
    QFile aside(own + QStringLiteral(".damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), config);
    QFile rebuilt(own);
    QVERIFY(rebuilt.open(QIODevice::ReadOnly));
    QVERIFY(rebuilt.readAll().contains("[Network]"));
    run->terminate();
    QVERIFY(run->waitForFinished(120000));
}

void TestInstance::wrongFieldTypesAnsweredAsUsage_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("follow as text") << QByteArray(R"({"cmd":"logs","follow":"yes"})") << 2 << "\"follow\"";
    QTest::newRow("lines as text") << QByteArray(R"({"cmd":"logs","lines":"x"})") << 2 << "\"lines\"";
    QTest::newRow("lines as a fraction") << QByteArray(R"({"cmd":"logs","lines":2.5})") << 2 << "\"lines\"";
    QTest::newRow("lines beyond any count")
        << QByteArray(R"({"cmd":"logs","lines":99999999999})") << 2 << "\"lines\"";
    QTest::newRow("code as a number") << QByteArray(R"({"cmd":"bind","code":123})") << 2 << "\"code\"";
    QTest::newRow("code as null") << QByteArray(R"({"cmd":"bind","code":null})") << 2 << "\"code\"";
    QTest::newRow("code as an object") << QByteArray(R"({"cmd":"bind","code":{"a":1}})") << 2 << "\"code\"";
    // Fields of the right types are served.
    QTest::newRow("logs as asked") << QByteArray(R"({"cmd":"logs","follow":false,"lines":2})") << 0
                                   << QString();
}

void TestInstance::wrongFieldTypesAnsweredAsUsage() {
    QFETCH(QByteArray, request);
    QFETCH(int, exit);
    QFETCH(QString, reason);
    InstanceHome &home = running();
    const QStringList sockets = QDir(home.runtimeDir()).entryList({"*.sock"}, QDir::System | QDir::Files);
    QCOMPARE(sockets.size(), 1);

    QLocalSocket socket;
    socket.connectToServer(QDir(home.runtimeDir()).filePath(sockets.first()));
    QVERIFY(socket.waitForConnected(10000));
    socket.write(request + '\n');
    QVERIFY(socket.waitForBytesWritten(10000));
    // Lines up to the last one, which holds "end"; then the instance closes the connection.
    QJsonObject last;
    QDeadlineTimer deadline(30000);
    while (!last.value("end").toBool() && !deadline.hasExpired()) {
        if (!socket.canReadLine() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (socket.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(socket.readLine()).object();
            if (line.value("end").toBool())
                last = line;
        }
    }
    QVERIFY2(last.value("end").toBool(), "no answer");
    QCOMPARE(last.value("exit").toInt(), exit);
    QCOMPARE(last.value("ok").toBool(), exit == 0);
    QVERIFY2(last.value("message").toString().contains(reason), qPrintable(last.value("message").toString()));
    QVERIFY(socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(10000));
}

void TestInstance::logShownWithControlsEscaped() {
    InstanceHome &home = running();
    QVERIFY(appendToNodeLog(planted));
    const InstanceHome::Result text = home.run({"logs"});
    QCOMPARE(text.exit, 0);
    QVERIFY2(!holdsControls(text.out), text.out.right(2000).constData());
    // Shown, as the escapes they are, each line of the log on a line of its own.
    QVERIFY2(text.out.contains(R"(WARNING node: server said \x1b]0;owned\x07\x1b[2J done)"),
             text.out.right(2000).constData());
    QVERIFY2(text.out.contains(R"(INFO node: first\x0aINFO forged line)"), text.out.right(2000).constData());
    QVERIFY2(text.out.contains(R"(plain \x1b[31mred\x1b[0m \x9b line)"), text.out.right(2000).constData());

    // As JSON lines: the log's own lines (their escapes are JSON's), a line that is not JSON escaped.
    const InstanceHome::Result json = home.run({"logs", "--json"});
    QCOMPARE(json.exit, 0);
    QVERIFY2(!holdsControls(json.out), json.out.right(2000).constData());
    QVERIFY2(json.out.contains(planted.left(planted.indexOf('\n'))), json.out.right(2000).constData());
}

void TestInstance::followEndsWhenItsReaderLeaves_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("lines");
    QTest::newRow("head -1") << "head -1" << 1;
    QTest::newRow("a reader that takes nothing") << "true" << 0;
}

void TestInstance::followEndsWhenItsReaderLeaves() {
    QFETCH(QString, reader);
    QFETCH(int, lines);
    InstanceHome &home = running();
    QVERIFY(appendToNodeLog(planted));
    QProcess shell;
    shell.setProcessEnvironment(home.environment());
    shell.setWorkingDirectory(home.path());
    shell.start("bash",
                {"-c", QStringLiteral(R"("$0" logs -f | %1; echo "exit ${PIPESTATUS[0]}" >&2)").arg(reader),
                 InstanceHome::program()});
    QVERIFY(shell.waitForStarted(10000));
    const bool ended = shell.waitForFinished(60000);
    if (!ended)
        shell.kill();
    QVERIFY2(ended, "logs -f went on after the reader of its output had gone");
    QCOMPARE(shell.readAllStandardOutput().count('\n'), lines);
    const QByteArray err = shell.readAllStandardError();
    QVERIFY2(err.trimmed().endsWith("exit 0"), err.constData());
}

void TestInstance::launchDuringAnExitWaitsForIt() {
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QProcess *first = home.launch({"--headless"});
    QVERIFY2(InstanceHome::waitForLine(first, "running headless", 120000),
             InstanceHome::output(first).constData());
    // Its exit stops the node (bounded by 5 s) before it lets go of the instance.
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    QVERIFY2(InstanceHome::waitForLine(first, "exit: stopping the node", 30000),
             InstanceHome::output(first).constData());

    // A launch meanwhile waits for the end and then runs; nothing starts the node again.
    QProcess *second = home.launch({"--headless"});
    QVERIFY2(InstanceHome::waitForLine(second, "is ending; waiting for it to end", 30000),
             InstanceHome::output(second).constData());
    const InstanceHome::Result start = home.run({"start", "--json"});
    QVERIFY2(start.exit == 1 && start.out.contains("ending"), (start.out + start.err).constData());
    QVERIFY2(InstanceHome::waitForLine(second, "running headless (pid", 120000),
             InstanceHome::output(second).constData());
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(second->state(), QProcess::Running);
    const InstanceHome::Result status = home.run({"status", "--json"});
    QCOMPARE(status.exit, 0);
    QCOMPARE(QJsonDocument::fromJson(status.out).object().value("pid").toInteger(), second->processId());
    ::kill(static_cast<pid_t>(second->processId()), SIGTERM);
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
