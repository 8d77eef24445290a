// The daemon bridge against the scripted engine: retried start and stop with their
// verifications, the state poll, the exact request texts, replies the engine should never
// give, and the listener registry.
#include "ScriptedEngine.h"
#include "bridge/BridgeError.h"
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/ListenerHandle.h"
#include "bridge/NodeState.h"
#include "ffi/IsolateCallAgent.h"
#include "ffi/NativeL2.h"

#include "RunTask.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <utility>

using namespace std::chrono_literals;

namespace {

// What a bridge's node state heard: every applied state and every new error text.
struct StateRecord {
    // One (running, online) pair per NodeState::applied emission, read when the signal fires, so
    // tests can count the applications and see the last values.
    QList<QPair<bool, bool>> states;
    // Each text NodeState reported through lastErrorChanged; tests expect either no entry or
    // exactly one.
    QStringList ipErrors;

    // Both connections use the state as their context object, so Qt drops them when the NodeState
    // is destroyed; the lambdas read the state's getters at signal time rather than copying values
    // at connect time.
    void watch(NodeState &state) {
        QObject::connect(&state, &NodeState::applied, &state, [this, &state] {
            states.append({state.running(), state.online()});
        });
        QObject::connect(&state, &NodeState::lastErrorChanged, &state,
                         [this, &state] { ipErrors.append(state.lastError()); });
    }
};

// The error text a scripted state reply carries in the "IP error" start row, which expects it to
// reach lastErrorChanged exactly once.
const QString ipLimit = QStringLiteral("The number of IPs exceeds the limit");

// A bridge over its own channel to the scripted engine, with its configuration loaded.
struct Fixture {
    // Members are built in declaration order: the agent must exist before native takes its
    // address, and native before the bridge takes it, so reordering these fields would hand
    // uninitialised objects to the constructors.
    ScriptedEngine engine;
    IsolateCallAgent agent{ScriptedEngine::path()};
    NativeL2 native{&agent};
    DaemonBridge bridge{native};
    StateRecord hook;
    // Counted through its own connection to applied, so it cross-checks hook.states.size(); both
    // should rise by one per state the bridge applies.
    int edgeStateCalls = 0;

    // The 5 ms default keeps retried orders and verification checks fast; only the stop-timing
    // test passes the product's 1000 ms pause. The hooks are connected before loadDaemonConfig
    // runs, so nothing emitted while loading is missed.
    explicit Fixture(std::chrono::milliseconds delay = 5ms) {
        bridge.setRetryDelay(delay);
        hook.watch(bridge.nodeState());
        QObject::connect(&bridge.nodeState(), &NodeState::applied, &bridge, [this] { ++edgeStateCalls; });
        runTask(bridge.loadDaemonConfig());
    }
    // The destructor body runs before any member is destroyed, so the engine is reset while the
    // bridge, native and agent still exist.
    ~Fixture() { engine.reset(); }
};

// QFile::remove simply returns false when the file is absent, so calling this before every test is
// harmless even when no earlier test wrote a node configuration.
void removeNodeConfig() {
    QFile::remove(QDir(DaemonBridge::edgeHomeDir()).filePath(QStringLiteral("config.toml")));
}

} // namespace

class TestDaemonBridge : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and before every data row, so a config.toml
    // written by one row cannot reach the next.
    void init() { removeNodeConfig(); }

    void startVerification_data();
    void startVerification();
    void stopVerification_data();
    void stopVerification();
    void stopThatStaysOnlineGivesUpAfterFiveChecks();

    void requestTexts_data();
    void requestTexts();
    void mergeConfigSendsTheWholeDocument();

    void stateReplies_data();
    void stateReplies();
    void unreadableRepliesFailTheCaller();
    void replyCodesWhereTheResultIsFixed();

    void initPollsAndSkipsWhileChecking();
    void initSendsConfigOnlyWithoutNodeId_data();
    void initSendsConfigOnlyWithoutNodeId();
    void failedConfigSendIsLogged();

    void listeners();
    void listenerRemovedDuringNotifyIsNotCalled();
    void listenerHandlesKeepTheNewerView();
};

// startReplies are queued in order for startDaemon; stateReply answers every "state" check;
// stateCalls is the expected number of those checks.
void TestDaemonBridge::startVerification_data() {
    QTest::addColumn<QStringList>("startReplies");
    QTest::addColumn<QString>("stateReply");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<int>("stateCalls");
    QTest::addColumn<QString>("ipError");

    // The same refused reply is queued three times: the row expects three startDaemon orders, then
    // a single check that finds the node online.
    const QString refused = ScriptedEngine::fail(-980, QStringLiteral("daemon already started"));
    QTest::newRow("three failures, then online")
        << QStringList{refused, refused, refused} << ScriptedEngine::state(true, true) << true << 1
        << QString();
    QTest::newRow("accepted, then online")
        << QStringList{ScriptedEngine::ok()} << ScriptedEngine::state(true, true) << true << 1 << QString();
    // A running but offline state carrying an IP error ends verification after the first check,
    // unverified, and the error is reported once.
    QTest::newRow("IP error ends the verification")
        << QStringList{ScriptedEngine::ok()} << ScriptedEngine::state(true, false, ipLimit) << false << 1
        << ipLimit;
    // With the node never online the start gives up after three checks; compare the stop side,
    // which checks five times.
    QTest::newRow("never online") << QStringList{ScriptedEngine::ok()} << ScriptedEngine::state(true, false)
                                  << false << 3 << QString();
    // Unreadable state replies still count as checks, three of them, but none is applied, so the
    // node state stays at its defaults.
    QTest::newRow("state replies unreadable")
        << QStringList{ScriptedEngine::ok()} << QStringLiteral("garbage") << false << 3 << QString();
    // Three empty replies mean three orders and no state check at all.
    QTest::newRow("empty replies skip the verification")
        << QStringList{QString(), QString(), QString()} << ScriptedEngine::state(true, true) << false << 0
        << QString();
}

void TestDaemonBridge::startVerification() {
    QFETCH(QStringList, startReplies);
    QFETCH(QString, stateReply);
    QFETCH(bool, verified);
    QFETCH(int, stateCalls);
    QFETCH(QString, ipError);

    Fixture f;
    // push queues one reply per request of that method, consumed in order.
    for (const QString &reply : startReplies)
        f.engine.push("startDaemon", reply);
    // setDefault gives the same reply to every "state" request, however many the bridge sends.
    f.engine.setDefault("state", stateReply);

    // runTask drives the coroutine to completion and hands back its value, or rethrows what it
    // threw.
    const DaemonRunResult result = runTask(f.bridge.startDaemon());
    QCOMPARE(result.verified, verified);
    // The reply is the last one to the order, a failed one included.
    QCOMPARE(result.reply.text, startReplies.last());
    // Each row queues exactly as many replies as the bridge should send orders, so one retry too
    // many or too few shows up here.
    QCOMPARE(f.engine.count("startDaemon"), startReplies.size());
    QCOMPARE(f.engine.count("state"), stateCalls);
    QCOMPARE(f.hook.ipErrors, ipError.isEmpty() ? QStringList() : QStringList{ipError});
    // Garbage replies are counted as checks but never applied, so those rows take the "nothing
    // applied" branch together with the empty-reply row.
    if (stateCalls > 0 && stateReply != QLatin1String("garbage")) {
        // Every applied state reaches the node state, which tells each one.
        QCOMPARE(f.hook.states.size(), stateCalls);
        QCOMPARE(f.edgeStateCalls, stateCalls);
        // Every applied state in these rows says running, so running must hold while online
        // follows the verification outcome.
        QCOMPARE(f.bridge.nodeState().online(), verified);
        QVERIFY(f.bridge.nodeState().running());
    } else {
        // NodeState starts not running, and nothing was applied to change that.
        QCOMPARE(f.edgeStateCalls, 0);
        QVERIFY(!f.bridge.nodeState().running());
    }
    // The edge home directory exists afterwards even in rows that never verified anything.
    QVERIFY(QDir(DaemonBridge::edgeHomeDir()).exists());
}

void TestDaemonBridge::stopVerification_data() {
    QTest::addColumn<QStringList>("stopReplies");
    QTest::addColumn<QString>("stateReply");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<int>("stateCalls");

    // In the five-failure row this refusal is answered five times before the single check that
    // finds the node offline.
    const QString refused = ScriptedEngine::fail(-976, QStringLiteral("daemon stop failed"));
    QTest::newRow("accepted, then offline")
        << QStringList{ScriptedEngine::ok()} << ScriptedEngine::state(false, false) << true << 1;
    // Only "online" is consulted.
    QTest::newRow("offline while still running")
        << QStringList{ScriptedEngine::ok()} << ScriptedEngine::state(true, false) << true << 1;
    QTest::newRow("five failures, then offline")
        << QStringList(5, refused) << ScriptedEngine::state(false, false) << true << 1;
    // A node that is not running has nothing to stop: that answer settles it at once.
    QTest::newRow("already stopped, asked once")
        << QStringList{ScriptedEngine::fail(-977, QStringLiteral("daemon is stopped"))}
        << ScriptedEngine::state(false, false) << true << 1;
    // Five empty replies give five orders and no check, mirroring the three empty start replies.
    QTest::newRow("empty replies skip the verification")
        << QStringList(5, QString()) << ScriptedEngine::state(false, false) << false << 0;
}

// Same shape as startVerification, without the node-state checks.
void TestDaemonBridge::stopVerification() {
    QFETCH(QStringList, stopReplies);
    QFETCH(QString, stateReply);
    QFETCH(bool, verified);
    QFETCH(int, stateCalls);

    Fixture f;
    for (const QString &reply : stopReplies)
        f.engine.push("stopDaemon", reply);
    f.engine.setDefault("state", stateReply);
    const DaemonRunResult result = runTask(f.bridge.stopDaemon());
    QCOMPARE(result.verified, verified);
    QCOMPARE(result.reply.text, stopReplies.last());
    QCOMPARE(f.engine.count("stopDaemon"), stopReplies.size());
    QCOMPARE(f.engine.count("state"), stateCalls);
}

void TestDaemonBridge::stopThatStaysOnlineGivesUpAfterFiveChecks() {
    // With the product's own 1-second pause: five checks, about five seconds.
    Fixture f(1000ms);
    // One accepted order, then every check reports running and online, so verification can never
    // succeed.
    f.engine.push("stopDaemon", ScriptedEngine::ok());
    f.engine.setDefault("state", ScriptedEngine::state(true, true));
    const DaemonRunResult result = runTask(f.bridge.stopDaemon());
    QVERIFY(!result.verified);
    QCOMPARE(result.reply.text, ScriptedEngine::ok());
    QCOMPARE(f.engine.count("stopDaemon"), 1);
    QCOMPARE(f.engine.count("state"), 5);
    // Each failed check still applied its state, so the node is left marked online.
    QVERIFY(f.bridge.nodeState().online());
}

// Each row pairs an operation with the exact text of its first request; JSONParams is itself a
// JSON document carried as a string, hence the escaped quotes.
void TestDaemonBridge::requestTexts_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");

    // The expected paths come from the bridge's own static helpers, so the texts follow wherever
    // the environment places those folders.
    const QString home = DaemonBridge::edgeHomeDir();
    const QString log = DaemonBridge::edgeLogPath();
    const QString download = DaemonBridge::downloadDir() + QStringLiteral("/1.2.3_halvo.exe");
    // startDaemon and downloadFile both expect this locator URL in their parameters, although
    // neither call passes it in.
    const QString locator = QStringLiteral("https://locator.halvo.example");
    // The operation name serves both as the row's name and as the value of its operation column.
    auto row = [](const char *op, QString text) { QTest::newRow(op) << QString::fromLatin1(op) << text; };
    row("startDaemon", QStringLiteral(R"({"method":"startDaemon","JSONParams":"{\"repoPath\":\"%1\",)"
                                      R"(\"logPath\":\"%2\",\"locatorURL\":\"%3\"}"})")
                           .arg(home, log, locator));
    // stopDaemon and state send an empty JSONParams string, while restart and stateFreeUpDisk send
    // the text "{}".
    row("stopDaemon", QStringLiteral(R"({"method":"stopDaemon","JSONParams":""})"));
    row("daemonState", QStringLiteral(R"({"method":"state","JSONParams":""})"));
    row("restart", QStringLiteral(R"({"method":"restart","JSONParams":"{}"})"));
    row("sign", QStringLiteral(R"({"method":"sign","JSONParams":"{\"repoPath\":\"%1\",\"hash\":\"ab12\"}"})")
                    .arg(home));
    row("checkLocators",
        QStringLiteral(
            R"({"method":"checkLocators","JSONParams":"{\"endpoint\":\"http://127.0.0.1:9/api/v1/user/locators\"}"})"));
    row("downloadFile", QStringLiteral(R"({"method":"downloadFile","JSONParams":"{\"cid\":\"bafy1\",)"
                                       R"(\"download_path\":\"%1\",\"locator_url\":\"%2\"}"})")
                            .arg(download, locator));
    row("downloadProgress",
        QStringLiteral(R"({"method":"downloadProgress","JSONParams":"{\"file_path\":\"%1\"}"})")
            .arg(download));
    row("downloadCancel",
        QStringLiteral(R"({"method":"downloadCancel","JSONParams":"{\"file_path\":\"%1\"}"})").arg(download));
    row("stateFreeUpDisk", QStringLiteral(R"({"method":"stateFreeUpDisk","JSONParams":"{}"})"));
    // stateFreeUpDiskResp sends the same text as stateFreeUpDisk, so the two calls can differ only
    // in how the reply is handled.
    row("stateFreeUpDiskResp", QStringLiteral(R"({"method":"stateFreeUpDisk","JSONParams":"{}"})"));
    // The size goes out as a JSON number, 25, not as a string.
    row("reqFreeUpDisk", QStringLiteral(R"({"method":"reqFreeUpDisk","JSONParams":"{\"size\":25}"})"));
}

void TestDaemonBridge::requestTexts() {
    QFETCH(QString, operation);
    QFETCH(QString, expected);

    Fixture f;
    // Every order gets an ok default so no call waits on an unscripted method; with offline state
    // replies, a start runs its three checks and a stop settles after one.
    for (const char *method :
         {"startDaemon", "stopDaemon", "restart", "sign", "checkLocators", "downloadFile", "downloadProgress",
          "downloadCancel", "stateFreeUpDisk", "reqFreeUpDisk"})
        f.engine.setDefault(method, ScriptedEngine::ok());
    f.engine.setDefault("state", ScriptedEngine::state(false, false));
    const QString download = DaemonBridge::downloadDir() + QStringLiteral("/1.2.3_halvo.exe");

    if (operation == "startDaemon")
        runTask(f.bridge.startDaemon());
    else if (operation == "stopDaemon")
        runTask(f.bridge.stopDaemon());
    else if (operation == "daemonState")
        runTask(f.bridge.daemonState());
    else if (operation == "restart")
        runTask(f.bridge.restart());
    else if (operation == "sign")
        runTask(f.bridge.sign(QStringLiteral("ab12")));
    else if (operation == "checkLocators")
        runTask(f.bridge.checkLocators(QStringLiteral("http://127.0.0.1:9/api/v1/user/locators")));
    else if (operation == "downloadFile")
        QVERIFY(runTask(f.bridge.downloadFile(QStringLiteral("bafy1"), download)).ok());
    else if (operation == "downloadProgress")
        runTask(f.bridge.downloadProgress(download));
    else if (operation == "downloadCancel")
        QVERIFY(runTask(f.bridge.downloadCancel(download)));
    else if (operation == "stateFreeUpDisk")
        runTask(f.bridge.stateFreeUpDisk());
    else if (operation == "stateFreeUpDiskResp")
        runTask(f.bridge.stateFreeUpDiskResp());
    else if (operation == "reqFreeUpDisk")
        runTask(f.bridge.reqFreeUpDisk(25));
    else
        QFAIL("unknown operation");
    // The order itself is the first request; verifications follow with "state".
    QCOMPARE(f.engine.request(0), expected);
}

void TestDaemonBridge::mergeConfigSendsTheWholeDocument() {
    Fixture f;
    f.engine.push("mergeConfig", ScriptedEngine::ok());
    // The storage size changes only in memory here; writeDaemonCfgs is what sends it.
    f.bridge.cfgs().setStorageGb(321);
    QVERIFY(runTask(f.bridge.writeDaemonCfgs()).ok());
    const QString text = f.engine.request(0);
    // Key order matters for this prefix: repoPath comes first, then config.
    QVERIFY(text.startsWith(
        QStringLiteral(R"({"method":"mergeConfig","JSONParams":"{\"repoPath\":\"%1\",\"config\":)")
            .arg(DaemonBridge::edgeHomeDir())));
    // Decoded twice: first the request envelope, then the JSON text held in its JSONParams string.
    const QJsonObject params =
        QJsonDocument::fromJson(
            QJsonDocument::fromJson(text.toUtf8()).object().value("JSONParams").toString().toUtf8())
            .object();
    // Exactly two keys, repoPath and config; nothing else is added.
    QCOMPARE(params.keys().size(), 2);
    // config is the whole TOML rendering of kvMap, not only the key that changed.
    QCOMPARE(params.value("config").toString(), QString::fromStdString(f.bridge.cfgs().kvMap.toToml()));
    QVERIFY(params.value("config").toString().contains(QStringLiteral("StorageGB = 321\n")));
    QVERIFY(QDir(DaemonBridge::edgeHomeDir()).exists());

    // A refused merge returns the engine's code in the result instead of throwing.
    f.engine.push("mergeConfig", ScriptedEngine::fail(-992, QStringLiteral("config invalid")));
    QCOMPARE(runTask(f.bridge.writeDaemonCfgs()).code, -992);
}

// applied tells whether NodeState receives the state; fails tells whether daemonState throws
// BridgeError.
void TestDaemonBridge::stateReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("fails");

    QTest::newRow("running and online") << ScriptedEngine::state(true, true) << true << false;
    // A readable failure reply is neither applied nor thrown; it comes back as text.
    QTest::newRow("engine failure code")
        << ScriptedEngine::fail(-999, QStringLiteral("untracked")) << false << false;
    // Non-JSON, empty, array replies and ok envelopes with missing or unreadable data all throw.
    QTest::newRow("not JSON") << QStringLiteral("<html>") << false << true;
    QTest::newRow("empty") << QString() << false << true;
    QTest::newRow("JSON array") << QStringLiteral("[0]") << false << true;
    QTest::newRow("data lacks the booleans")
        << ScriptedEngine::ok(QStringLiteral(R"({"errMsg":""})")) << false << true;
    QTest::newRow("data not JSON") << ScriptedEngine::ok(QStringLiteral("nope")) << false << true;
}

void TestDaemonBridge::stateReplies() {
    QFETCH(QString, reply);
    QFETCH(bool, applied);
    QFETCH(bool, fails);

    Fixture f;
    f.engine.push("state", reply);
    bool failed = false;
    try {
        // On success the raw reply text is returned unchanged, whether or not it was applied.
        QCOMPARE(runTask(f.bridge.daemonState()), reply);
    } catch (const BridgeError &) {
        failed = true;
    }
    QCOMPARE(failed, fails);
    // One state request leads to at most one application.
    QCOMPARE(f.edgeStateCalls, applied ? 1 : 0);
    QCOMPARE(f.hook.states.size(), applied ? 1 : 0);
    // NodeState starts with both flags false, and the applied row sets both true, so each flag
    // equals applied.
    QCOMPARE(f.bridge.nodeState().running(), applied);
    QCOMPARE(f.bridge.nodeState().online(), applied);
}

// Empty, non-JSON and JSON-array replies each make these three calls throw BridgeError rather than
// return a result.
void TestDaemonBridge::unreadableRepliesFailTheCaller() {
    Fixture f;
    f.engine.setDefault("restart", QString());
    f.engine.setDefault("checkLocators", QStringLiteral("oops"));
    f.engine.setDefault("mergeConfig", QStringLiteral("[]"));
    QVERIFY_THROWS_EXCEPTION(BridgeError, runTask(f.bridge.restart()));
    QVERIFY_THROWS_EXCEPTION(BridgeError, runTask(f.bridge.checkLocators(QStringLiteral("http://x"))));
    QVERIFY_THROWS_EXCEPTION(BridgeError, runTask(f.bridge.writeDaemonCfgs()));
}

void TestDaemonBridge::replyCodesWhereTheResultIsFixed() {
    Fixture f;
    // A cancel is true only when the engine stopped a download.
    f.engine.push("downloadCancel", ScriptedEngine::fail(-988, QStringLiteral("no such download")));
    // An empty reply also yields false, like the refusal queued before it.
    f.engine.push("downloadCancel", QString());
    QVERIFY(!runTask(f.bridge.downloadCancel(QStringLiteral("/tmp/x"))));
    QVERIFY(!runTask(f.bridge.downloadCancel(QStringLiteral("/tmp/x"))));
    // A refused download passes the engine's code on; a progress that cannot be read is a
    // failed download.
    f.engine.push("downloadFile", ScriptedEngine::fail(-988, QStringLiteral("cannot create the folder")));
    // -988 passes through unchanged as the download's code.
    QCOMPARE(runTask(f.bridge.downloadFile(QStringLiteral("hv00"), QStringLiteral("/tmp/x"))).code, -988);
    // Both an empty and a refused progress reply make failed() true.
    for (const QString &reply :
         {QString(), ScriptedEngine::fail(-988, QStringLiteral("no download of /tmp/x"))}) {
        f.engine.push("downloadProgress", reply);
        QVERIFY(runTask(f.bridge.downloadProgress(QStringLiteral("/tmp/x"))).failed());
    }
    // Decoded replies pass their code on for the caller to map.
    f.engine.push("reqFreeUpDisk",
                  ScriptedEngine::fail(-982, QStringLiteral("please start edge service first")));
    // reqFreeUpDisk does not throw on a refusal; it returns the decoded code and message.
    const FreeUpState refused = runTask(f.bridge.reqFreeUpDisk(10));
    QCOMPARE(refused.reply.code, -982);
    QCOMPARE(refused.reply.msg, QStringLiteral("please start edge service first"));
    // A "sign" reply that cannot be read comes back as such, without a signature.
    f.engine.push("sign", QStringLiteral("raw reply"));
    // Unlike restart with an unreadable reply, sign returns the raw text instead of throwing.
    const SignResult signedText = runTask(f.bridge.sign(QStringLiteral("h")));
    QVERIFY(!signedText.reply.readable);
    QCOMPARE(signedText.reply.text, QStringLiteral("raw reply"));
    QVERIFY(signedText.signature.isEmpty());
}

void TestDaemonBridge::initPollsAndSkipsWhileChecking() {
    Fixture f;
    // The spy counts every request the agent sends, of any method.
    QSignalSpy sent(&f.agent, &IsolateCallAgent::requestSent);
    f.engine.setDefault("state", ScriptedEngine::state(true, true));
    f.engine.setDefault("mergeConfig", ScriptedEngine::ok());
    // At a 20 ms interval many ticks fall inside the hold, so any tick that ignored the in-flight
    // check would show up in the spy.
    f.bridge.setStatePollInterval(20ms);
    // While held, the engine keeps requests waiting unanswered, as waiting() reports.
    f.engine.hold(true);
    // init returns while its first check is still in flight, so the bridge is activated and still
    // checking.
    runTask(f.bridge.init());
    QVERIFY(f.bridge.isActivated());
    QVERIFY(f.bridge.isChecking());
    QTRY_COMPARE(f.engine.waiting(), 1);
    // While the first check waits for the engine, ticks send nothing more: the first
    // "state" and the configuration (the node has no id yet) are all that went out.
    QTest::qWait(150);
    // 150 ms at 20 ms gives about seven ticks, and none of them added a request.
    QCOMPARE(sent.count(), 2);
    QVERIFY(f.bridge.isChecking());
    f.engine.hold(false);
    // At least three state requests show that ticks resumed after the held check was answered.
    QTRY_VERIFY(f.engine.count("state") >= 3);
    QVERIFY(f.bridge.nodeState().online());
    // Further polling never resends the configuration.
    QCOMPARE(f.engine.count("mergeConfig"), 1);

    // A failing periodic check only clears the flag; the next tick tries again.
    const int before = f.engine.count("state");
    f.engine.setDefault("state", QStringLiteral("garbage"));
    QTRY_VERIFY(f.engine.count("state") >= before + 3);
    QTRY_VERIFY(!f.bridge.isChecking());
    // Unreadable replies leave the last good state in place.
    QVERIFY(f.bridge.nodeState().online());

    // A second activation is refused, after reloading the configuration.
    try {
        runTask(f.bridge.init());
        QFAIL("a second init was accepted");
    } catch (const BridgeError &error) {
        QCOMPARE(error.message(), QStringLiteral("daemon bridge already been activated"));
    }
    QVERIFY(f.bridge.hasCfgs());
    // With a one-hour interval no new tick starts, and a good state reply lets any check in flight
    // finish before the fixture is destroyed.
    f.bridge.setStatePollInterval(1h);
    f.engine.setDefault("state", ScriptedEngine::state(true, true));
    QTRY_VERIFY(!f.bridge.isChecking());
}

void TestDaemonBridge::initSendsConfigOnlyWithoutNodeId_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("mergeCalls");
    QTest::newRow("no token") << QString() << 1;
    // Tokens are base64 of a JSON object; a node_id in it suppresses the configuration send.
    QTest::newRow("token with node id")
        << QString::fromLatin1(QByteArray(R"({"node_id":"n-1","area_id":"a-1"})").toBase64()) << 0;
    QTest::newRow("token without node id")
        << QString::fromLatin1(QByteArray(R"({"area_id":"a-1"})").toBase64()) << 1;
    // An undecodable token is reported and start-up goes on without sending.
    QTest::newRow("broken token") << QStringLiteral("%%%") << 0;
}

// The token file is written before the fixture exists, so it is already in place when the
// constructor and init load the configuration.
void TestDaemonBridge::initSendsConfigOnlyWithoutNodeId() {
    QFETCH(QString, token);
    QFETCH(int, mergeCalls);

    QDir().mkpath(DaemonBridge::edgeHomeDir());
    QFile file(QDir(DaemonBridge::edgeHomeDir()).filePath(QStringLiteral("config.toml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Basic]\nToken = \"%1\"\n").arg(token).toUtf8());
    file.close();

    Fixture f;
    f.engine.setDefault("state", ScriptedEngine::state(false, false));
    f.engine.setDefault("mergeConfig", ScriptedEngine::ok());
    // The one-hour interval limits state requests to init's first check, hence a count of exactly
    // one.
    f.bridge.setStatePollInterval(1h);
    runTask(f.bridge.init());
    QTRY_VERIFY(!f.bridge.isChecking());
    // QTRY alone would pass at zero before a late send, so the count is checked again after a
    // further 50 ms.
    QTRY_COMPARE(f.engine.count("mergeConfig"), mergeCalls);
    QTest::qWait(50);
    QCOMPARE(f.engine.count("mergeConfig"), mergeCalls);
    QCOMPARE(f.engine.count("state"), 1);
    QCOMPARE(f.edgeStateCalls, 1);
}

void TestDaemonBridge::failedConfigSendIsLogged() {
    Fixture f;
    f.engine.setDefault("state", ScriptedEngine::state(false, false));
    f.engine.setDefault("mergeConfig", ScriptedEngine::fail(-998, QStringLiteral("repo path error")));
    f.bridge.setStatePollInterval(1h);
    // ignoreMessage both silences the warning and requires it: the test fails if the message is
    // never printed.
    QTest::ignoreMessage(QtWarningMsg, "init daemon failed");
    runTask(f.bridge.init());
    QTRY_COMPARE(f.engine.count("mergeConfig"), 1);
    QTRY_VERIFY(!f.bridge.isChecking());
    QTest::qWait(20);
}

void TestDaemonBridge::listeners() {
    ListenAble registry;
    QStringList calls;
    registry.addListener("k", "a", [&] { calls << "a1"; });
    registry.addListener("k", "b", [&] { calls << "b"; });
    // Re-adding id "a" replaces its callback and moves it to the end, so "b" now runs first.
    registry.addListener("k", "a", [&] { calls << "a2"; });
    // One listener per id: the newer one, moved to the end.
    QCOMPARE(registry.listeners("k").size(), 2);
    QCOMPARE(registry.listeners("k").last().id, QStringLiteral("a"));
    registry.notify("k");
    QCOMPARE(calls, (QStringList{"b", "a2"}));

    // Unknown keys do nothing; removal affects only its id.
    registry.notify("other");
    // Removing from an unknown key does nothing, and removal under "k" touches only id "b".
    registry.removeListener("other", "a");
    registry.removeListener("k", "b");
    calls.clear();
    registry.notify("k");
    QCOMPARE(calls, QStringList{"a2"});

    // A listener that removes itself while being called does not disturb the others.
    registry.addListener("k", "self", [&] {
        calls << "self";
        registry.removeListener("k", "self");
    });
    registry.addListener("k", "last", [&] { calls << "last"; });
    calls.clear();
    registry.notify("k");
    // "self" still ran this round after removing itself, and "last" after it was still called.
    QCOMPARE(calls, (QStringList{"a2", "self", "last"}));
    calls.clear();
    registry.notify("k");
    QCOMPARE(calls, (QStringList{"a2", "last"}));
}

// A view destroyed by an earlier listener of the same round (a page switch) must not be called:
// its callback would touch freed memory.
void TestDaemonBridge::listenerRemovedDuringNotifyIsNotCalled() {
    ListenAble registry;
    QStringList calls;
    auto view = std::make_unique<QString>("card");
    registry.addListener("edgeState", "page", [&] {
        calls << "page";
        // After reset, dereferencing view would touch freed memory, which is why "card" must be
        // skipped.
        view.reset(); // the page goes, with the card on it
        registry.removeListener("edgeState", "card");
        // A listener added during a round is not called in that same round.
        registry.addListener("edgeState", "late", [&] { calls << "late"; });
    });
    registry.addListener("edgeState", "card", [&] { calls << *view; });
    registry.notify("edgeState");
    // Neither the removed "card" nor the newly added "late" ran.
    QCOMPARE(calls, QStringList{"page"});
    // A listener replaced under its id during the round is not called in its old form either.
    ListenAble other;
    calls.clear();
    bool replaced = false;
    // std::exchange returns the old false and stores true, so "second" is replaced only on the
    // first call.
    other.addListener("k", "first", [&] {
        if (!std::exchange(replaced, true))
            other.addListener("k", "second", [&] { calls << "second new"; });
    });
    other.addListener("k", "second", [&] { calls << "second old"; });
    other.notify("k");
    // Round one: the old "second" was replaced before its turn, and the new one was added
    // mid-round, so neither ran.
    QVERIFY(calls.isEmpty());
    other.notify("k");
    // Round two: "first" does nothing now, and the new "second" runs.
    QCOMPARE(calls, QStringList{"second new"});
}

// Two views share a listener id: the newer one's registration holds, whichever goes first.
void TestDaemonBridge::listenerHandlesKeepTheNewerView() {
    QStringList calls;
    auto source = std::make_unique<ListenAble>();
    // The older handle lives on the heap so it can be destroyed while the newer one still holds
    // the same key and id.
    auto older = std::make_unique<ListenerHandle>("income", "page_data", [&] { calls << "older"; });
    older->listen(source.get());
    ListenerHandle newer("income", "page_data", [&] { calls << "newer"; });
    newer.listen(source.get());
    // Destroying the older handle must not remove the registration the newer handle made under the
    // same id.
    older.reset(); // the older view goes after the newer one registered
    source->notify("income");
    QCOMPARE(calls, QStringList{"newer"});
    QCOMPARE(newer.source(), source.get());
    // The source going first leaves a handle that knows it and does nothing on its way out.
    source.reset();
    // The handle learns that its source was destroyed and now reports nullptr.
    QCOMPARE(newer.source(), nullptr);
    // stop on a handle whose source is gone must not touch the freed registry.
    newer.stop();
}

// QTEST_MAIN supplies main with an application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDaemonBridge)
#include "tst_daemon_bridge.moc"
