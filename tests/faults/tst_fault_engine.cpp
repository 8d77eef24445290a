// The engine library missing, or a stand-in with the same entry points that answers garbage or
// hangs in a call: the daemon bridge's start ends with a reply the member's error sheet can show
// (the engine's error code and its message), and the GUI thread keeps running its timers while
// the engine call hangs, because the call is made on the channel's own worker.
#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "ffi/IsolateCallAgent.h"
#include "ffi/NativeL2.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

QString standIn(const QString &mode) {
    return QDir(QStringLiteral(STANDIN_DIR)).filePath(QStringLiteral("standin-%1/libnodecore.so").arg(mode));
}

// Runs the start to its end without waiting on the GUI thread; the result lands in `out`.
QCoro::Task<> startInto(DaemonBridge *bridge, std::optional<DaemonRunResult> *out) {
    const DaemonRunResult result = co_await bridge->startDaemon();
    *out = result;
}

// The code and message the home page's error sheet shows for a start that failed.
QPair<int, QString> sheetOf(const DaemonRunResult &result) {
    if (!result.reply.readable)
        return {-1, result.reply.text};
    return {result.reply.code, ErrorCode::getErrorMessage(result.reply.code, result.reply.msg)};
}

} // namespace

class TestFaultEngine : public QObject {
    Q_OBJECT

private slots:
    void startFailsWithAMessage_data();
    void startFailsWithAMessage();
    void hangingCallLeavesTheGuiThreadRunning();
};

void TestFaultEngine::startFailsWithAMessage_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing library") << QStringLiteral("/nonexistent/libnodecore.so") << -996
                                     << QStringLiteral("Clib response invalid, need to fix");
    QTest::newRow("garbage replies") << standIn(QStringLiteral("garbage")) << -1
                                     << QStringLiteral("\x01garbage {\"code\": ]] not json");
}

void TestFaultEngine::startFailsWithAMessage() {
    QFETCH(QString, library);
    QFETCH(int, code);
    QFETCH(QString, message);

    IsolateCallAgent agent{library};
    NativeL2 native{&agent};
    DaemonBridge bridge{native};
    bridge.setRetryDelay(5ms);
    std::optional<DaemonRunResult> result;
    QCoro::Task<> loading = bridge.loadDaemonConfig();
    QTRY_VERIFY(loading.isReady());
    QCoro::Task<> start = startInto(&bridge, &result);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    QVERIFY(!result->verified);
    const QPair<int, QString> sheet = sheetOf(*result);
    QCOMPARE(sheet.first, code);
    QCOMPARE(sheet.second, message);
    QVERIFY(!bridge.nodeState().running());
}

void TestFaultEngine::hangingCallLeavesTheGuiThreadRunning() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString release = dir.filePath(QStringLiteral("release"));
    qputenv("HALVO_STANDIN_RELEASE", release.toUtf8());

    IsolateCallAgent agent{standIn(QStringLiteral("hang"))};
    NativeL2 native{&agent};
    DaemonBridge bridge{native};
    bridge.setRetryDelay(5ms);
    QCoro::Task<> loading = bridge.loadDaemonConfig();
    QTRY_VERIFY(loading.isReady());

    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start();
    std::optional<DaemonRunResult> result;
    QCoro::Task<> start = startInto(&bridge, &result);
    // The engine holds the worker inside its first call; the GUI thread's timer goes on firing.
    QTRY_VERIFY_WITH_TIMEOUT(agent.pendingCount() > 0, 10000);
    const int before = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= before + 20, 20000);
    QVERIFY(!result.has_value());
    QVERIFY(agent.pendingCount() > 0);

    // Released, the calls end and the start fails with the code the engine gave.
    QFile(release).open(QIODevice::WriteOnly);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    QVERIFY(!result->verified);
    QCOMPARE(sheetOf(*result), qMakePair(-999, QStringLiteral("Untracked")));
    qunsetenv("HALVO_STANDIN_RELEASE");
}

QTEST_GUILESS_MAIN(TestFaultEngine)
#include "tst_fault_engine.moc"
