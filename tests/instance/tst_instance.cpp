// The command line's answers when there is nothing to talk to or nothing to run: no instance
// (exit 3), a usage error (exit 2, checked before any instance is looked for), a headless
// start over a damaged node configuration (a message and status 1, no crash), and a launch
// while the running instance is ending (it waits and then runs; a start is refused meanwhile).
// The real halvo_network runs as a child with a home of its own and no display.
#include "InstanceHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestInstance : public QObject {
    Q_OBJECT

private slots:
    void noInstanceExitsThree_data();
    void noInstanceExitsThree();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void damagedConfigurationEndsWithAMessage_data();
    void damagedConfigurationEndsWithAMessage();
    void launchDuringAnExitWaitsForIt();
};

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
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray("unknown command");
    QTest::newRow("unknown option") << QStringList{"status", "--verbose"} << QByteArray("unknown option");
    QTest::newRow("bind without a code") << QStringList{"bind"} << QByteArray("needs an identity code");
    QTest::newRow("bind with a bad code")
        << QStringList{"bind", "12345"} << QByteArray("not an identity code");
    // The version digit (13th) must be 0 to 8, the variant digit (17th) 8, 9, a or b.
    QTest::newRow("bind with a bad variant")
        << QStringList{"bind", "6f1c2a9e-3b4d-4c5e-cf70-1a2b3c4d5e6f"} << QByteArray("not an identity code");
    QTest::newRow("bind with two codes") << QStringList{"bind", "00000000-0000-0000-0000-000000000000", "x"}
                                         << QByteArray("one identity code");
    QTest::newRow("status with an argument")
        << QStringList{"status", "now"} << QByteArray("takes no arguments");
    QTest::newRow("follow without logs") << QStringList{"status", "-f"} << QByteArray("-f goes with logs");
    QTest::newRow("headless with a command")
        << QStringList{"--headless", "status"} << QByteArray("--headless");
}

void TestInstance::usageErrorsExitTwo() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, reason);
    InstanceHome home(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    const InstanceHome::Result result = home.run(args);
    QCOMPARE(result.exit, 2);
    QVERIFY2(result.err.contains(reason), result.err.constData());
    QVERIFY2(result.err.contains("usage: halvo_network"), result.err.constData());

    const InstanceHome::Result json = home.run(args + QStringList{"--json"});
    QCOMPARE(json.exit, 2);
    const QJsonObject reply = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(reply.value("exit").toInt(), 2);
    QVERIFY2(reply.value("message").toString().contains(QString::fromUtf8(reason)), json.out.constData());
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
