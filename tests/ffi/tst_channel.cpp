// The native call channel: numbering, matching of replies, the handshake, text encoding, and
// the replies it makes up when the engine cannot answer. The real engine library serves the
// ordinary paths; a scripted library provokes the failures.
#include "ffi/IsolateCallAgent.h"
#include "ffi/NativeL2.h"

#include <QCoroTask>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <thread>

namespace {

// QJsonDocument::fromJson gives a null document for text that is not JSON, and object() of that is
// an empty object. Every value() lookup then yields a default such as 0 or an empty string, so a
// bad reply fails the comparisons instead of stopping the test.
QJsonObject parse(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The QLibrary object goes out of scope without unload(), so the library stays loaded and the
// returned pointer stays callable. The test relies on the counters read this way being the same
// ones the agent's calls change, since both load the same path.
template <typename Fn> Fn engineSymbol(const char *path, const char *name) {
    QLibrary lib(QString::fromUtf8(path));
    return reinterpret_cast<Fn>(lib.resolve(name));
}

} // namespace

// Most slots build their own IsolateCallAgent over a library path given at build time
// (ECHO_ENGINE, NULL_ENGINE, NO_FREE_ENGINE, MISSING_ENGINE). realEngineThroughTheRunsChannel
// instead goes through the run-wide NativeL2::instance().
class TestChannel : public QObject {
    Q_OBJECT

private slots:
    void firstCallWaitsForHandshakeAndCarriesZero();
    void backToBackCallsGetTheirOwnReplies();
    void engineRunsOffTheEventLoop();
    void nonAsciiTravelsUnchanged();
    void emptyReplyIsEmptyText();
    void serviceStartupCmdMakesNoEngineCall();
    void madeUpFailureReplies_data();
    void madeUpFailureReplies();
    void realEngineThroughTheRunsChannel();
    void shutdownEndsTheEngineAndTheWorker_data();
    void shutdownEndsTheEngineAndTheWorker();
};

// Because no event loop has run yet, the first call must not go out: no requestSent has fired and
// nextRequestId is still 0. Only when waitFor spins the loop does the handshake complete, the
// request leave with id 0 and its reply return, leaving nothing pending.
void TestChannel::firstCallWaitsForHandshakeAndCarriesZero() {
    IsolateCallAgent agent(QStringLiteral(ECHO_ENGINE));
    QSignalSpy handshake(&agent, &IsolateCallAgent::handshakeCompleted);
    QSignalSpy sent(&agent, &IsolateCallAgent::requestSent);
    // Issued before the event loop has seen the worker's handshake.
    auto task = agent._isolateJsonCall(QStringLiteral("first"));
    QCOMPARE(sent.count(), 0);
    QCOMPARE(agent.nextRequestId(), 0);
    const QString reply = QCoro::waitFor(std::move(task));
    QCOMPARE(reply, QStringLiteral("first"));
    QCOMPARE(handshake.count(), 1);
    QCOMPARE(sent.count(), 1);
    // The request id travels as the signal's first argument.
    QCOMPARE(sent.first().first().toLongLong(), 0);
    QCOMPARE(agent.pendingCount(), 0);
}

// All twenty tasks exist before any is awaited. Ids are handed out in issue order, 0 to 19,
// whatever order the replies are collected in. Afterwards nextRequestId is 20, one past the last
// id used.
void TestChannel::backToBackCallsGetTheirOwnReplies() {
    IsolateCallAgent agent(QStringLiteral(ECHO_ENGINE));
    QSignalSpy sent(&agent, &IsolateCallAgent::requestSent);
    NativeL2 native(&agent);
    std::vector<QCoro::Task<QString>> tasks;
    for (int i = 0; i < 20; ++i)
        tasks.push_back(native.jsonCall(QStringLiteral("request %1").arg(i)));
    // Await in reverse order: each caller still gets the reply to its own request.
    for (int i = 19; i >= 0; --i)
        QCOMPARE(QCoro::waitFor(std::move(tasks[static_cast<size_t>(i)])),
                 QStringLiteral("request %1").arg(i));
    QCOMPARE(sent.count(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(sent.at(i).first().toLongLong(), qint64(i));
    QCOMPARE(agent.nextRequestId(), 20);
    QCOMPARE(agent.pendingCount(), 0);
}

// The echo library stores a hash of the thread that ran JSONCall. The test hashes its own thread
// id the same way, so two different values show that the engine call ran off the test's thread.
void TestChannel::engineRunsOffTheEventLoop() {
    IsolateCallAgent agent(QStringLiteral(ECHO_ENGINE));
    QCoro::waitFor(agent._isolateJsonCall(QStringLiteral("where")));
    auto lastThread = engineSymbol<unsigned long (*)()>(ECHO_ENGINE, "TestEngineLastThread");
    QVERIFY(lastThread != nullptr);
    const auto here = static_cast<unsigned long>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    QVERIFY(lastThread() != here);
}

// The text holds CJK characters and a character outside the Basic Multilingual Plane, a surrogate
// pair inside QString. It must survive the trip to the engine's null-terminated bytes and back
// unchanged.
void TestChannel::nonAsciiTravelsUnchanged() {
    IsolateCallAgent agent(QStringLiteral(ECHO_ENGINE));
    const QString text = QStringLiteral("{\"repoPath\":\"D:/节点数据/存储 ✓\",\"emoji\":\"🔁\"}");
    QCOMPARE(QCoro::waitFor(agent._isolateJsonCall(text)), text);
}

// The echo library answers the request "<empty>" with a zero-length string. The agent must hand
// that back as empty text, not turn it into a failure reply.
void TestChannel::emptyReplyIsEmptyText() {
    IsolateCallAgent agent(QStringLiteral(ECHO_ENGINE));
    const QString reply = QCoro::waitFor(agent._isolateJsonCall(QStringLiteral("<empty>")));
    QVERIFY(reply.isEmpty());
    QVERIFY(!reply.isNull() || reply.isEmpty());
}

// The call counter is read only after a warm-up call. Any engine call made by setServiceStartupCmd
// would therefore raise it. After a 50 ms wait, both the count and nextRequestId (1, from the
// warm-up alone) show that the local reply was neither numbered nor sent.
void TestChannel::serviceStartupCmdMakesNoEngineCall() {
    auto count = engineSymbol<int (*)()>(ECHO_ENGINE, "TestEngineCallCount");
    QVERIFY(count != nullptr);
    IsolateCallAgent agent(QStringLiteral(ECHO_ENGINE));
    NativeL2 native(&agent);
    QCoro::waitFor(native.jsonCall(QStringLiteral("warm up")));
    const int before = count();
    const QString reply = QCoro::waitFor(native.setServiceStartupCmd());
    QCOMPARE(reply, QStringLiteral("{\"code\":0,\"msg\":\"only support android\"}"));
    QTest::qWait(50);
    QCOMPARE(count(), before);
    QCOMPARE(agent.nextRequestId(), 1);
}

// Each row names a library that fails in one way, paired with a fragment the made-up reply's msg
// must contain. The three failures are: a path that cannot be loaded, a library without
// FreeCString, and a library whose JSONCall returns a null pointer.
void TestChannel::madeUpFailureReplies_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("msgPart");
    QTest::newRow("library missing") << QStringLiteral(MISSING_ENGINE)
                                     << QStringLiteral("could not be loaded");
    QTest::newRow("symbol missing") << QStringLiteral(NO_FREE_ENGINE) << QStringLiteral("FreeCString");
    QTest::newRow("null reply") << QStringLiteral(NULL_ENGINE) << QStringLiteral("no reply");
}

// Each failure must come back as a well-formed JSON reply with code -996, not as an exception or a
// hang.
void TestChannel::madeUpFailureReplies() {
    QFETCH(QString, library);
    QFETCH(QString, msgPart);
    IsolateCallAgent agent(library);
    NativeL2 native(&agent);
    for (int i = 0; i < 2; ++i) { // the second call fails the same way; nothing is left pending
        const QString text =
            QCoro::waitFor(native.jsonCall(QStringLiteral("{\"method\":\"state\",\"JSONParams\":\"\"}")));
        // startsWith also pins the key order: code first, then msg.
        QVERIFY(text.startsWith(QStringLiteral("{\"code\":-996,\"msg\":")));
        const QJsonObject reply = parse(text);
        QCOMPARE(reply.value("code").toInt(), -996);
        QVERIFY2(reply.value("msg").toString().contains(msgPart), qPrintable(reply.value("msg").toString()));
        // toString() of an absent key is also an empty string, so this accepts either an empty
        // data field or none at all.
        QCOMPARE(reply.value("data").toString(), QString());
    }
    QCOMPARE(agent.pendingCount(), 0);
}

// A regular file named 文件 is created, so a repo path beneath it cannot be a directory. The real
// engine must reject startDaemon with -998 and quote that path. A following state call shows the
// engine still answers, with code 0 and running false.
void TestChannel::realEngineThroughTheRunsChannel() {
    // The run's own channel finds "nodecore" beside the program by its plain name.
    QTemporaryDir dir;
    const QString blocked = QDir(dir.path()).filePath(QStringLiteral("文件"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString repo = blocked + QStringLiteral("/节点");
    // JSONParams is a JSON string nested inside the request, hence the double escaping: each \\\"
    // in the source becomes \" in the request text.
    const QString request = QStringLiteral("{\"method\":\"startDaemon\",\"JSONParams\":\"{\\\"repoPath\\\":"
                                           "\\\"%1\\\",\\\"logPath\\\":\\\"\\\"}\"}")
                                .arg(repo);
    const QJsonObject reply = parse(QCoro::waitFor(NativeL2::instance().jsonCall(request)));
    QCOMPARE(reply.value("code").toInt(), -998);
    // The engine's message names the path, Chinese characters and all.
    QVERIFY2(reply.value("msg").toString().contains(QStringLiteral("文件/节点")),
             qPrintable(reply.value("msg").toString()));

    const QJsonObject state = parse(QCoro::waitFor(
        NativeL2::instance().jsonCall(QStringLiteral("{\"method\":\"state\",\"JSONParams\":\"\"}"))));
    QCOMPARE(state.value("code").toInt(), 0);
    // The data field is itself JSON text, so it is parsed a second time to read running.
    QCOMPARE(parse(state.value("data").toString()).value("running").toBool(), false);
}

// Both builds export TestEngineShutdownCount, because the counters are unconditional. The count
// can therefore be read even from NULL_ENGINE, which has no Shutdown export.
void TestChannel::shutdownEndsTheEngineAndTheWorker_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("hasShutdown"); // the library exports Shutdown
    QTest::addColumn<bool>("blocking");    // shutdownNow (no event loop) instead of shutdown
    QTest::newRow("engine with Shutdown") << QStringLiteral(ECHO_ENGINE) << true << false;
    QTest::newRow("engine with Shutdown, blocking") << QStringLiteral(ECHO_ENGINE) << true << true;
    QTest::newRow("engine without Shutdown") << QStringLiteral(NULL_ENGINE) << false << false;
}

// Shutdown calls are measured as a difference from before, because the library stays loaded across
// rows and keeps its count. The pending reply is only compared where the library echoes; with
// NULL_ENGINE its task is dropped unawaited.
void TestChannel::shutdownEndsTheEngineAndTheWorker() {
    QFETCH(QString, library);
    QFETCH(bool, hasShutdown);
    QFETCH(bool, blocking);
    const QByteArray path = library.toUtf8();
    auto shutdowns = engineSymbol<int (*)()>(path.constData(), "TestEngineShutdownCount");
    QVERIFY(shutdowns != nullptr);
    const int before = shutdowns();
    IsolateCallAgent agent(library);
    QCoro::waitFor(agent._isolateJsonCall(QStringLiteral("before")));
    // Sent before the shutdown: answered first, the engine ends after it.
    auto pending = agent._isolateJsonCall(QStringLiteral("last"));
    const std::chrono::milliseconds bound(5000);
    QVERIFY(blocking ? agent.shutdownNow(bound) : QCoro::waitFor(agent.shutdown(bound)));
    QCOMPARE(shutdowns() - before, hasShutdown ? 1 : 0);
    QVERIFY(agent.isShutDown());
    if (hasShutdown)
        QCOMPARE(QCoro::waitFor(std::move(pending)), QStringLiteral("last"));
    // Later calls get a failure reply without reaching the engine; a second shutdown is a no-op.
    const int calls = engineSymbol<int (*)()>(path.constData(), "TestEngineCallCount")();
    const QJsonObject late = parse(QCoro::waitFor(agent._isolateJsonCall(QStringLiteral("late"))));
    QCOMPARE(late.value("code").toInt(), -996);
    QCOMPARE(engineSymbol<int (*)()>(path.constData(), "TestEngineCallCount")(), calls);
    QVERIFY(QCoro::waitFor(agent.shutdown(bound)));
    QVERIFY(agent.shutdownNow(bound));
    QCOMPARE(shutdowns() - before, hasShutdown ? 1 : 0);
}

QTEST_MAIN(TestChannel)
#include "tst_channel.moc"
