// The running instance frozen (SIGSTOP: it holds its lock and its socket, and the system still
// takes connections for it, but nothing reads them): every command gives up within seconds,
// says the instance did not answer and ends with 4, instead of waiting for minutes and blaming
// a closed connection. The same when the frozen holder of the lock has lost its socket file. The
// real halvo_network, headless without a network, in a home of its own.
#include "InstanceHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

constexpr int kStartLimitMs = 120000;
// What "within seconds" is on a loaded machine: the command's own limit is 5 s (10 s for a lock
// holder that does not listen), with room for starting the program.
constexpr qint64 kGiveUpMs = 30000;

} // namespace

class TestFaultInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void frozenInstanceNotAnswering_data();
    void frozenInstanceNotAnswering();
    void frozenLockHolderWithoutSocket();

private:
    std::unique_ptr<InstanceHome> _home;
    QProcess *_node = nullptr;
};

void TestFaultInstance::initTestCase() {
    _home = std::make_unique<InstanceHome>(qEnvironmentVariable("HALVO_ASSETS_DIR"));
    QVERIFY(_home->valid());
    _node = _home->launch({"--headless"});
    QVERIFY2(InstanceHome::waitForLine(_node, "running headless", kStartLimitMs),
             InstanceHome::output(_node).right(3000).constData());
    // Alive, it answers.
    QCOMPARE(_home->run({"logs"}).exit, 0);
    QVERIFY(::kill(static_cast<pid_t>(_node->processId()), SIGSTOP) == 0);
}

void TestFaultInstance::cleanupTestCase() {
    if (_node != nullptr && _node->state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(_node->processId()), SIGCONT);
    _home.reset();
}

void TestFaultInstance::frozenInstanceNotAnswering_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("status") << QStringList{"status"};
    QTest::newRow("status --json") << QStringList{"status", "--json"};
    QTest::newRow("start") << QStringList{"start"};
    QTest::newRow("bind") << QStringList{"bind", "6f1c2a9e-3b4d-4c5e-8f70-1a2b3c4d5e6f"};
    QTest::newRow("logs -f") << QStringList{"logs", "-f"};
}

void TestFaultInstance::frozenInstanceNotAnswering() {
    QFETCH(QStringList, args);
    QElapsedTimer timer;
    timer.start();
    const InstanceHome::Result result = _home->run(args, 60000);
    const qint64 took = timer.elapsed();
    QVERIFY2(!result.crashed, result.err.constData());
    QVERIFY2(result.exit == 4, (QByteArray::number(result.exit) + ' ' + result.err + result.out).constData());
    QVERIFY2(took < kGiveUpMs, qPrintable(QStringLiteral("gave up after %1 ms").arg(took)));
    if (args.contains("--json")) {
        const QJsonObject reply = QJsonDocument::fromJson(result.out).object();
        QCOMPARE(reply.value("exit").toInt(), 4);
        QVERIFY2(reply.value("message").toString().contains("did not answer"), result.out.constData());
    } else {
        QVERIFY2(result.err.contains("the running halvo_network did not answer within 5 s"),
                 result.err.constData());
    }
}

void TestFaultInstance::frozenLockHolderWithoutSocket() {
    const QStringList sockets = QDir(_home->runtimeDir()).entryList({"*.sock"}, QDir::System | QDir::Files);
    QCOMPARE(sockets.size(), 1);
    QVERIFY(QFile::remove(QDir(_home->runtimeDir()).filePath(sockets.first())));
    // Not "not running" (exit 3): the instance is there and does not answer.
    QElapsedTimer timer;
    timer.start();
    const InstanceHome::Result result = _home->run({"status"}, 60000);
    QVERIFY2(result.exit == 4, (QByteArray::number(result.exit) + ' ' + result.err).constData());
    QVERIFY(timer.elapsed() < kGiveUpMs);
    QVERIFY2(result.err.contains("holds") && result.err.contains("but does not answer"),
             result.err.constData());
}

QTEST_GUILESS_MAIN(TestFaultInstance)
#include "tst_fault_instance.moc"
