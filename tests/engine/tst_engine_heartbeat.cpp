// The engine's reading of the scheduler's heartbeat answers, against a real devnet told to
// answer in a given shape: only an answer that says the node is online makes it online; any
// other answer with code 0 leaves it running, not online, with nothing to show the member.
#include "DevnetProcess.h"
#include "EngineCalls.h"
#include "nodecore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

namespace {

using EngineCalls::callJson;
using EngineCalls::stateData;

bool online() {
    return stateData()["online"].get<bool>();
}

} // namespace

class TestEngineHeartbeat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void onlineOnlyWhenTheAnswerSaysSo_data();
    void onlineOnlyWhenTheAnswerSaysSo();

private:
    // The devnet answers every heartbeat with `body` from now on (newest rule first).
    bool answerHeartbeatsWith(const QByteArray &body);
    void startNode();

    QTemporaryDir _dir;
    DevnetProcess _devnet;
};

void TestEngineHeartbeat::initTestCase() {
    if (!QFile::exists(DevnetProcess::program()))
        QSKIP("halvo-devnet is not built");
    qputenv("HALVO_ENGINE_HEARTBEAT_MS", "200");
    qputenv("HALVO_ENGINE_RECONNECT_MS", "200");
    QVERIFY(_dir.isValid());
    QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
}

void TestEngineHeartbeat::cleanup() {
    if (_devnet.running())
        _devnet.request("DELETE", "/control/faults");
}

void TestEngineHeartbeat::cleanupTestCase() {
    callJson("stopDaemon", nullptr);
}

bool TestEngineHeartbeat::answerHeartbeatsWith(const QByteArray &body) {
    const QJsonObject rule{{"path", "/scheduler/*/heartbeat"},
                           {"method", "POST"},
                           {"body", QString::fromUtf8(body)},
                           {"content_type", "application/json"}};
    return _devnet.control("/control/faults", QJsonDocument(rule).toJson(QJsonDocument::Compact));
}

void TestEngineHeartbeat::startNode() {
    if (stateData()["running"].get<bool>())
        return;
    const QString repo = _dir.filePath("repo");
    QVERIFY(QDir().mkpath(repo));
    QFile config(QDir(repo).filePath("config.toml"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("[Network]\nLocatorURL = \"%1/ap/hk-1\"\n[Storage]\nPath = \"%2\"\n"
                                "StorageGB = 1\n[Basic]\nToken = \"\"\n")
                     .arg(_devnet.base(), QDir(repo).filePath("storage"))
                     .toUtf8());
    config.close();
    ojson params;
    params["repoPath"] = repo.toStdString();
    params["logPath"] = QDir(repo).filePath("edge.log").toStdString();
    params["locatorURL"] = (_devnet.base() + "/ap/hk-1").toStdString();
    QCOMPARE(callJson("startDaemon", params)["code"].get<int>(), 0);
}

void TestEngineHeartbeat::onlineOnlyWhenTheAnswerSaysSo_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("isOnline");

    QTest::newRow("no data") << QByteArray(R"({"code":0})") << false;
    QTest::newRow("empty data") << QByteArray(R"({"code":0,"data":{}})") << false;
    QTest::newRow("data a list") << QByteArray(R"({"code":0,"data":[1,2]})") << false;
    QTest::newRow("data null") << QByteArray(R"({"code":0,"data":null})") << false;
    QTest::newRow("online a text") << QByteArray(R"({"code":0,"data":{"online":"true"}})") << false;
    QTest::newRow("online a number") << QByteArray(R"({"code":0,"data":{"online":1}})") << false;
    QTest::newRow("online false") << QByteArray(R"({"code":0,"data":{"online":false}})") << false;
    QTest::newRow("online true") << QByteArray(R"({"code":0,"data":{"online":true}})") << true;
}

void TestEngineHeartbeat::onlineOnlyWhenTheAnswerSaysSo() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, isOnline);

    startNode();
    // From the other state, so that the answer's reading shows as a change.
    if (isOnline) {
        QVERIFY(answerHeartbeatsWith(R"({"code":0,"data":{"online":false}})"));
        QTRY_VERIFY_WITH_TIMEOUT(!online(), 15000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(online(), 15000);
    }

    QVERIFY(answerHeartbeatsWith(answer));
    QTRY_COMPARE_WITH_TIMEOUT(online(), isOnline, 15000);
    const ojson state = stateData();
    QCOMPARE(state["running"].get<bool>(), true);
    // Nothing the member should act on: the network did not refuse the node.
    QCOMPARE(QString::fromStdString(state["errMsg"].get<std::string>()), QString());
}

QTEST_GUILESS_MAIN(TestEngineHeartbeat)
#include "tst_engine_heartbeat.moc"
