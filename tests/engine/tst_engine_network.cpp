// The engine through its C interface against a real devnet on loopback: joining the
// network, the IP limit, losing and finding the network again, storing content within the
// contributed size, the download throttle, free-up once a day, measuring access points and
// installer downloads.
#include "DevnetProcess.h"
#include "EngineCalls.h"
#include "nodecore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

namespace {

// The engine reads sizes in these scaled units, so a config value of 1 "GB" means 1,048,576 bytes
// here and 1 "MB" means 262,144 bytes; every capacity, rate and cap below is computed with them.
constexpr qint64 kGb = 1 << 20;    // a "gigabyte" of this test (HALVO_ENGINE_GB_BYTES)
constexpr qint64 kMb = 256 * 1024; // a "megabyte" of this test (HALVO_ENGINE_MB_BYTES)

using EngineCalls::callJson;
using EngineCalls::stateData;

// "hv" and the first 40 hex digits of the SHA-256 of the file's bytes: the id that names them.
QString contentIdOfFile(const QString &path) {
    // Returns an empty string when the file cannot be opened; an empty result never equals an "hv"
    // name, so a comparison against it fails rather than passes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    // toHex gives lower-case digits, matching the "^hv[0-9a-f]" patterns used on stored file
    // names; 40 hex digits are the first 20 bytes of the 32-byte digest.
    return "hv" + QString::fromLatin1(hash.result().toHex().left(40));
}

// Sums the sizes of all files under path, hidden ones and subfolders included; a missing folder
// yields 0. When partial is given it is only ever set to true (on any name ending ".part"), so the
// caller must start it at false.
qint64 folderBytes(const QString &path, bool *partial = nullptr) {
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
        if (partial && it.fileName().endsWith(".part"))
            *partial = true;
    }
    return total;
}

} // namespace

// QtTest runs the private slots in declaration order, with cleanup after each one; all tests share
// one devnet process and one temporary folder, so each test uses its own repo or file name to stay
// apart from the others.
class TestEngineNetwork : public QObject {
    Q_OBJECT

private slots:
    // Skips the whole class when the devnet binary is absent. The environment is set before any
    // test starts the engine, so every start sees the scaled units and the 250 ms heartbeat and
    // reconnect intervals.
    void initTestCase();
    // Runs after every test, passed or failed: stops the engine so the next test can start it
    // afresh, and drops the free-up pace so only the storage test has it. The devnet is reset
    // (fault rules cleared, IP limit back to 3) only while it runs, since a failure in the
    // reconnect test can leave it stopped.
    void cleanup();
    void startGoesOnlineAndWritesToken();
    void restartReadsNewConfig();
    void ipLimitIsReported();
    void reconnectsWhenTheNetworkReturns();
    void storesWithinSizeAndFreesOncePerDay();
    void storesNoContentOfWrongBytes();
    void downloadThrottleHoldsRate();
    void servesContentWithinTrafficCap();
    void checkLocatorsMeasuresEachAccessPoint();
    void downloadsInstaller_data();
    void downloadsInstaller();
    void cancelledDownloadLeavesNothing();
    void failedDownloadLeavesNothing_data();
    void failedDownloadLeavesNothing();
    void shutdownEndsTheRunAndTheDownloads();

private:
    // A repository whose config.toml points at the devnet; returns the repo path.
    QString makeRepo(const QString &name, const QString &extra = {});
    ojson startParams(const QString &repo) const;
    // Defaults to the Windows installer, which startSlowDownload and failedDownloadLeavesNothing
    // rely on.
    QString installerCid(const QString &platform = QStringLiteral("windows"));
    // Returns the path of the download it started, or an empty string when either the devnet rule
    // or the engine call failed.
    QString startSlowDownload(const QString &name);

    // Holds every repo and every download target; removed with the test object.
    QTemporaryDir _dir;
    QTemporaryDir _devnetData; // the network's state, kept across its restart
    // Started once in initTestCase and restarted only by reconnectsWhenTheNetworkReturns.
    DevnetProcess _devnet;
};

void TestEngineNetwork::initTestCase() {
    if (!QFile::exists(DevnetProcess::program()))
        QSKIP("halvo-devnet is not built");
    qputenv("HALVO_ENGINE_GB_BYTES", QByteArray::number(kGb));
    qputenv("HALVO_ENGINE_MB_BYTES", QByteArray::number(kMb));
    qputenv("HALVO_ENGINE_HEARTBEAT_MS", "250");
    qputenv("HALVO_ENGINE_RECONNECT_MS", "250");
    QVERIFY2(_devnet.start({"--data", _devnetData.path()}), qPrintable(_devnet.errorText()));
}

void TestEngineNetwork::cleanup() {
    callJson("stopDaemon", nullptr);
    qunsetenv("HALVO_ENGINE_FREEUP_PACE_MS");
    if (_devnet.running()) {
        _devnet.request("DELETE", "/control/faults");
        _devnet.control("/control/ip-limit", R"({"limit": 3})");
    }
}

// Writes a full config with the devnet's hk-1 access point, all bandwidth and traffic limits at 0,
// 8 "GB" of storage under the repo and an empty token. Text in extra is appended after the Token
// line, so unless it opens its own [section] it falls under [Basic]. Tests that need another value
// edit this text afterwards instead.
QString TestEngineNetwork::makeRepo(const QString &name, const QString &extra) {
    const QString repo = QDir(_dir.path()).filePath(name);
    QDir().mkpath(repo);
    QFile file(QDir(repo).filePath("config.toml"));
    file.open(QIODevice::WriteOnly);
    const QString storage = QDir(repo).filePath("storage");
    file.write(
        QStringLiteral("# written by the member\n[Network]\nLocatorURL = \"%1/ap/hk-1\"\n"
                       "WebServerURL = \"%1/nodeinfo\"\n[Bandwidth]\nBandwidthUp = 0\nBandwidthDown = 0\n"
                       "[Netflow]\nNetflowUp = 0\nNetflowDown = 0\n[Storage]\nPath = \"%2\"\n"
                       "StorageGB = 8\n[Memory]\nMemoryGB = 1\n[CPU]\nCores = 1\n[Basic]\nToken = \"\"\n")
            .arg(_devnet.base(), storage)
            .toUtf8());
    file.write(extra.toUtf8());
    return repo;
}

// Points the log into the repo's logs folder, where the tests read it, and repeats the locator URL
// written into config.toml.
ojson TestEngineNetwork::startParams(const QString &repo) const {
    ojson params;
    params["repoPath"] = repo.toStdString();
    params["logPath"] = QDir(repo).filePath("logs/edge.log").toStdString();
    params["locatorURL"] = (_devnet.base() + "/ap/hk-1").toStdString();
    return params;
}

// The token is taken from config.toml after the node comes online; the leading comment and the
// untouched sections must still be there, so the engine is expected to fill in the token without
// rewriting the rest of the member's file.
void TestEngineNetwork::startGoesOnlineAndWritesToken() {
    const QString repo = makeRepo("online");
    QCOMPARE(callJson("startDaemon", startParams(repo))["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["online"].get<bool>(), 10000);

    QFile file(QDir(repo).filePath("config.toml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString config = QString::fromUtf8(file.readAll());
    QVERIFY(config.startsWith("# written by the member\n[Network]\n"));
    QVERIFY(config.contains("StorageGB = 8\n[Memory]\nMemoryGB = 1\n"));
    const int at = config.indexOf("Token = \"");
    QVERIFY(at > 0);
    // The offset 9 is the length of `Token = "`; for `Token = "abc"` the start lands on 'a', the
    // closing quote is 3 characters on and the slice is "abc". The token is base64 of a JSON
    // object holding node_id and area_id.
    const QByteArray token = config.mid(at + 9, config.indexOf('"', at + 9) - at - 9).toLatin1();
    const QJsonObject ids = QJsonDocument::fromJson(QByteArray::fromBase64(token)).object();
    QVERIFY(ids.value("node_id").toString().startsWith("e_"));
    // The node joined through hk-1, so the network assigns it area asia-hk.
    QCOMPARE(ids.value("area_id").toString(), QStringLiteral("asia-hk"));

    // edge.log: compact JSON lines, lower-case levels, ISO 8601 times with an offset; the
    // token itself is never logged.
    QFile log(QDir(repo).filePath("logs/edge.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(!text.contains(token));
    // QJsonObject::keys() comes back sorted, so the key comparison ignores the written order; the
    // startsWith check is what pins "level" as the first field in the raw text. A line that is not
    // JSON parses to an empty object and fails the key check.
    for (const QByteArray &line : text.trimmed().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        QCOMPARE(entry.keys(), (QStringList{"level", "logger", "msg", "ts"}));
        QVERIFY(line.startsWith("{\"level\":\""));
        QCOMPARE(entry.value("level").toString(), entry.value("level").toString().toLower());
        QVERIFY(QDateTime::fromString(entry.value("ts").toString(), Qt::ISODateWithMs).isValid());
    }
}

// The test waits for at least one stored item at the old place, copies it to the new storage
// folder and rewrites the config text. The replacement of the storage path works because makeRepo
// wrote it with the same QDir(repo).filePath("storage") expression.
void TestEngineNetwork::restartReadsNewConfig() {
    // A migration: the client moved the storage folder and changed the access point, sent
    // the configuration and restarts the node, which comes back with what was moved.
    const QString repo = makeRepo("migrate");
    QCOMPARE(callJson("startDaemon", startParams(repo))["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["online"].get<bool>(), 10000);
    const QString oldBlocks = QDir(repo).filePath("storage/blocks");
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(oldBlocks).entryList(QDir::Files).filter(QRegularExpression("^hv[0-9a-f]+$")).isEmpty(), 15000);
    const QString moved =
        QDir(oldBlocks).entryList(QDir::Files).filter(QRegularExpression("^hv[0-9a-f]+$")).first();
    const QString newStorage = QDir(_dir.path()).filePath("elsewhere/halvoStorage");
    QVERIFY(QDir().mkpath(newStorage + "/blocks"));
    QVERIFY(QFile::copy(QDir(oldBlocks).filePath(moved), newStorage + "/blocks/" + moved));

    QFile file(QDir(repo).filePath("config.toml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString config = QString::fromUtf8(file.readAll());
    file.close();
    config.replace("/ap/hk-1", "/ap/sg-1").replace(QDir(repo).filePath("storage"), newStorage);
    ojson merge;
    merge["repoPath"] = repo.toStdString();
    merge["config"] = config.toStdString();
    // mergeConfig hands the edited text to the engine before restart, so the restarted run reads
    // sg-1 and the new folder; the later checks need the copied item still present and the log
    // naming sg-1.
    QCOMPARE(callJson("mergeConfig", merge)["code"].get<int>(), 0);
    QCOMPARE(callJson("restart", ojson::object())["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["online"].get<bool>(), 10000);
    QVERIFY(QFile::exists(newStorage + "/blocks/" + moved));
    QFile log(QDir(repo).filePath("logs/edge.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("/ap/sg-1"));
}

// A limit of 0 turns the node away: the engine must keep running, stay offline and show the
// network's message in errMsg. Raising the limit must bring it online with errMsg emptied, without
// another start call.
void TestEngineNetwork::ipLimitIsReported() {
    QVERIFY(_devnet.control("/control/ip-limit", R"({"limit": 0})"));
    QCOMPARE(callJson("startDaemon", startParams(makeRepo("iplimit")))["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["errMsg"].get<std::string>().find(
                                 "The number of IPs exceeds the limit") != std::string::npos,
                             10000);
    const ojson s = stateData();
    QCOMPARE(s["running"].get<bool>(), true);
    QCOMPARE(s["online"].get<bool>(), false);
    // When the limit allows the node again it comes online by itself.
    QVERIFY(_devnet.control("/control/ip-limit", R"({"limit": 3})"));
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["online"].get<bool>(), 10000);
    QVERIFY(stateData()["errMsg"].get<std::string>().empty());
}

// The devnet is stopped under a running node and started again on the same data folder, so it
// still knows the node; the engine must notice the loss, keep running and come back online by
// itself within 15 s.
void TestEngineNetwork::reconnectsWhenTheNetworkReturns() {
    QCOMPARE(callJson("startDaemon", startParams(makeRepo("reconnect")))["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["online"].get<bool>(), 10000);
    _devnet.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!stateData()["online"].get<bool>(), 10000);
    QCOMPARE(stateData()["running"].get<bool>(), true);
    QVERIFY2(_devnet.start({"--data", _devnetData.path()}), qPrintable(_devnet.errorText()));
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["online"].get<bool>(), 15000);
}

void TestEngineNetwork::storesWithinSizeAndFreesOncePerDay() {
    // 4 "GB" of 1 MiB: the devnet offers far more than fits (items of 256 KiB to 4 MiB);
    // the node keeps what fits and never more.
    const QString repo = makeRepo("storage");
    {
        QFile file(QDir(repo).filePath("config.toml"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll().replace("StorageGB = 8", "StorageGB = 4");
        file.resize(0);
        file.write(text);
    }
    qputenv("HALVO_ENGINE_FREEUP_PACE_MS", "300");
    QCOMPARE(callJson("startDaemon", startParams(repo))["code"].get<int>(), 0);
    const QString blocks = QDir(repo).filePath("storage/blocks");
    // 4 "GB" is 4,194,304 bytes; any 100 ms sample above it fails at once. The loop ends once the
    // largest sample reaches half, 2,097,152 bytes, with at least one hv item stored, or after 15
    // s.
    const qint64 capacity = 4 * kGb;
    QElapsedTimer timer;
    timer.start();
    qint64 most = 0;
    int items = 0;
    while (timer.elapsed() < 15000) {
        most = std::max(most, folderBytes(blocks));
        QVERIFY2(most <= capacity, qPrintable(QString::number(most)));
        items = QDir(blocks).entryList(QDir::Files).filter(QRegularExpression("^hv[0-9a-f]+$")).size();
        if (most >= capacity / 2 && items >= 1)
            break;
        QTest::qWait(100);
    }
    QVERIFY2(most >= capacity / 2 && items >= 1, qPrintable(QString("%1 bytes").arg(most)));

    // A release of 1 "GB": under way at first (items go one by one), then done, with the
    // next release allowed a day later.
    const qint64 before = folderBytes(blocks);
    ojson size;
    size["size"] = 1;
    ojson reply = callJson("reqFreeUpDisk", size);
    QCOMPARE(reply["code"].get<int>(), 0);
    QCOMPARE(callJson("stateFreeUpDisk", ojson::object())["code"].get<int>(), -983);
    QCOMPARE(callJson("reqFreeUpDisk", size)["code"].get<int>(), -983);
    QTRY_COMPARE_WITH_TIMEOUT(callJson("stateFreeUpDisk", ojson::object())["code"].get<int>(), 0, 15000);
    // Once done, the state's data is a JSON string whose nextTime is in seconds since the epoch;
    // it must lie within 120 s of now plus 86,400, one day.
    const ojson state = ojson::parse(callJson("stateFreeUpDisk", ojson::object())["data"].get<std::string>());
    const qint64 next = state["nextTime"].get<qint64>();
    QVERIFY(std::llabs(next - (QDateTime::currentSecsSinceEpoch() + 86400)) < 120);
    // At least min(before, 1 "GB") must be gone: from 3 MiB at least 1 MiB is freed, from 0.5 MiB
    // everything.
    QVERIFY(before - folderBytes(blocks) >= std::min(before, kGb) - 0);

    // A third request within the day is refused with this exact message.
    reply = callJson("reqFreeUpDisk", size);
    QVERIFY(reply["code"].get<int>() != 0);
    QCOMPARE(reply["msg"].get<std::string>(),
             std::string("request free up disk error Less than 1 days have passed since the last release"));

    QCOMPARE(callJson("stopDaemon", nullptr)["code"].get<int>(), 0);
    bool partial = false;
    // Checked after stopDaemon so nothing is written meanwhile: still within capacity and no
    // ".part" file left behind.
    QVERIFY(folderBytes(blocks, &partial) <= capacity);
    QVERIFY(!partial);
}
void TestEngineNetwork::storesNoContentOfWrongBytes() {
    // The first two items the node fetches come with other bytes than their ids name: none is
    // kept; what the node does keep afterwards (the same items fetched again) is what its name says.
    QVERIFY(_devnet.control("/control/faults",
                            "{\"path\": \"/ap/*/content/*\", \"kind\": \"corrupt\", \"count\": 2}"));
    const QString repo = makeRepo("wrong-bytes");
    QCOMPARE(callJson("startDaemon", startParams(repo))["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        _devnet.request("GET", "/control/faults").json()["data"].toObject()["list"].toArray().isEmpty(),
        15000);
    const QDir blocks(QDir(repo).filePath("storage/blocks"));
    // The 40-digit pattern accepts only full content-id names, so only completed items count as
    // kept.
    QTRY_VERIFY_WITH_TIMEOUT(
        !blocks.entryList(QDir::Files).filter(QRegularExpression("^hv[0-9a-f]{40}$")).isEmpty(), 15000);
    callJson("stopDaemon", nullptr);
    // The engine is stopped before the listing; every remaining file must be named by the hash of
    // its own bytes, which a corrupted copy kept under its id would not be.
    for (const QString &name : blocks.entryList(QDir::Files)) {
        QVERIFY2(!name.endsWith(".part"), qPrintable(name));
        QCOMPARE(contentIdOfFile(blocks.filePath(name)), name);
    }
}

void TestEngineNetwork::downloadThrottleHoldsRate() {
    // BandwidthDown = 2 "MB/s" of 256 KiB: content arrives at 512 KiB/s. The store's growth
    // is sampled over a few seconds; noise can only make it slower, so the upper bound is
    // strict and the lower one generous.
    const QString repo = makeRepo("throttle");
    {
        QFile file(QDir(repo).filePath("config.toml"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // BandwidthDown of 2 "MB" is 524,288 bytes per second.
        QByteArray text = file.readAll().replace("BandwidthDown = 0", "BandwidthDown = 2");
        file.resize(0);
        file.write(text);
    }
    QCOMPARE(callJson("startDaemon", startParams(repo))["code"].get<int>(), 0);
    const QString blocks = QDir(repo).filePath("storage/blocks");
    // Timing starts only after the first bytes land, so connection setup is outside the sample.
    QTRY_VERIFY_WITH_TIMEOUT(folderBytes(blocks) > 0, 10000);
    const qint64 first = folderBytes(blocks);
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(3000);
    const qint64 moved = folderBytes(blocks) - first;
    const double rate = double(moved) / (double(timer.elapsed()) / 1000.0);
    const double limit = 2.0 * kMb;
    // The bounds are 576,716.8 and 262,144 bytes per second; 1.5 MiB moved in 3.0 s gives exactly
    // 524,288 and passes.
    QVERIFY2(rate <= limit * 1.1, qPrintable(QString("rate %1 B/s").arg(rate)));
    QVERIFY2(rate >= limit * 0.5, qPrintable(QString("rate %1 B/s").arg(rate)));
}

void TestEngineNetwork::servesContentWithinTrafficCap() {
    // NetflowDown = 3 "GB" of 1 MiB: downloads stop once 3 MiB have come in, whatever the
    // network offers; a serve job sends a stored item back to the network.
    const QString repo = makeRepo("serve");
    {
        QFile file(QDir(repo).filePath("config.toml"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // NetflowDown of 3 "GB" caps incoming traffic at 3,145,728 bytes.
        QByteArray text = file.readAll().replace("NetflowDown = 0", "NetflowDown = 3");
        file.resize(0);
        file.write(text);
    }
    QCOMPARE(callJson("startDaemon", startParams(repo))["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["online"].get<bool>(), 10000);
    const QString blocks = QDir(repo).filePath("storage/blocks");
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(blocks).entryList(QDir::Files).filter(QRegularExpression("^hv[0-9a-f]+$")).isEmpty(), 15000);
    const QString cid =
        QDir(blocks).entryList(QDir::Files).filter(QRegularExpression("^hv[0-9a-f]+$")).first();
    const qint64 size = QFileInfo(QDir(blocks).filePath(cid)).size();

    QFile file(QDir(repo).filePath("config.toml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString config = QString::fromUtf8(file.readAll());
    const int at = config.indexOf("Token = \"");
    const QByteArray token = config.mid(at + 9, config.indexOf('"', at + 9) - at - 9).toLatin1();
    // The devnet's serve control needs the node's id from the token together with a cid the node
    // really stores.
    const QString nodeId =
        QJsonDocument::fromJson(QByteArray::fromBase64(token)).object().value("node_id").toString();
    // The network learns of the item at the node's next heartbeat.
    QTRY_VERIFY_WITH_TIMEOUT(
        _devnet.control("/control/serve",
                        QStringLiteral(R"({"node_id": "%1", "cid": "%2"})").arg(nodeId, cid).toUtf8()),
        10000);

    // Reads the repo's netflow.json; a missing or unreadable file gives an empty object whose
    // counters read as 0, so the wait below simply retries.
    const auto counters = [&repo] {
        QFile f(QDir(repo).filePath("netflow.json"));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    };
    // "up" reaching the item's size shows the serve job sent it; the extra 1.5 s gives further
    // downloads time to show before "down" and the store are checked against the cap.
    QTRY_VERIFY_WITH_TIMEOUT(counters().value("up").toInteger() >= size, 15000);
    QTest::qWait(1500);
    QVERIFY2(counters().value("down").toInteger() <= 3 * kGb,
             qPrintable(QString::number(counters().value("down").toInteger())));
    QVERIFY(folderBytes(blocks) <= 3 * kGb);
}

void TestEngineNetwork::checkLocatorsMeasuresEachAccessPoint() {
    // Each access point gets a delay; sao-1 is marked down and syd-1 holds its answer for 2,500
    // ms, past the 1,500 ms timeout_ms given to checkLocators.
    QVERIFY(_devnet.control("/control/locator", R"({"name": "hk-1", "delay_ms": 10})"));
    QVERIFY(_devnet.control("/control/locator", R"({"name": "sg-1", "delay_ms": 200})"));
    QVERIFY(_devnet.control("/control/locator", R"({"name": "fra-1", "delay_ms": 500})"));
    QVERIFY(_devnet.control("/control/locator", R"({"name": "us-west-1", "delay_ms": 900})"));
    QVERIFY(_devnet.control("/control/locator", R"({"name": "sao-1", "delay_ms": 10, "down": true})"));
    // Holds its ping past the per-point time limit: reported like one that is down.
    QVERIFY(_devnet.control("/control/locator", R"({"name": "syd-1", "delay_ms": 2500, "silent": true})"));
    ojson params;
    params["endpoint"] = (_devnet.base() + "/rest/api/v1/user/locators").toStdString();
    params["timeout_ms"] = 1500;
    const ojson reply = callJson("checkLocators", params);
    QCOMPARE(reply["code"].get<int>(), 0);
    // The reply's data is a JSON string holding one entry per access point, six in all, each with
    // its URL in "locator" and its measured time in "timeout".
    const ojson list = ojson::parse(reply["data"].get<std::string>());
    QCOMPARE(list.size(), size_t(6));
    std::map<std::string, long long> latency;
    for (const auto &entry : list) {
        const std::string url = entry["locator"].get<std::string>();
        // Keyed by the URL's last path segment; a name missing from the reply would read as 0
        // through std::map::operator[] and fail the lower bounds below.
        latency[url.substr(url.rfind('/') + 1)] = entry["timeout"].get<long long>();
    }
    QVERIFY(latency["hk-1"] >= 10);
    QVERIFY(latency["sg-1"] >= 200);
    QVERIFY(latency["fra-1"] >= 500);
    QVERIFY(latency["us-west-1"] >= 900);
    QVERIFY(latency["hk-1"] < latency["sg-1"] && latency["sg-1"] < latency["fra-1"] &&
            latency["fra-1"] < latency["us-west-1"]);
    // 9999 is the value reported for an access point that is down or too slow, so the two cases
    // cannot be told apart in the reply.
    QCOMPARE(latency["sao-1"], 9999LL); // an access point that is down
    QCOMPARE(latency["syd-1"], 9999LL); // one that does not answer in time
    // Later tests share these access points, so syd-1 and the others are set back to short delays
    // and up; hk-1 keeps its 10 ms.
    QVERIFY(_devnet.control("/control/locator", R"({"name": "syd-1", "delay_ms": 0, "silent": false})"));
    for (const char *name : {"sg-1", "fra-1", "us-west-1", "sao-1"})
        _devnet.control(
            "/control/locator",
            QStringLiteral(R"({"name": "%1", "delay_ms": 20, "down": false})").arg(name).toUtf8());
}

// Accepts the version reply either wrapped in "data" or bare; a reply without "cid" gives an empty
// string, which callers check.
QString TestEngineNetwork::installerCid(const QString &platform) {
    const QJsonObject reply = _devnet.request("GET", "/rest/api/v2/app_version?platform=" + platform).json();
    const QJsonObject data = reply.contains("data") ? reply.value("data").toObject() : reply;
    return data.value("cid").toString();
}

void TestEngineNetwork::downloadsInstaller_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("file");
    QTest::newRow("windows") << "windows"
                             << "1.3.0_halvo.exe";
    QTest::newRow("linux") << "linux"
                           << "1.3.0_halvo.deb";
}

// Polls until status is "done"; the assignment inside the macro keeps the last parsed progress for
// the size checks. The finished file must hash to the requested cid and no ".download" working
// file may remain.
void TestEngineNetwork::downloadsInstaller() {
    QFETCH(QString, platform);
    QFETCH(QString, file);
    const QString cid = installerCid(platform);
    QVERIFY(!cid.isEmpty());
    const QString path = QDir(_dir.path()).filePath("Documents/downloadFile/" + file);
    ojson params;
    params["cid"] = cid.toStdString();
    params["download_path"] = path.toStdString();
    params["locator_url"] = (_devnet.base() + "/ap/hk-1").toStdString();
    QCOMPARE(callJson("downloadFile", params)["code"].get<int>(), 0);
    ojson progress;
    progress["file_path"] = path.toStdString();
    ojson data;
    QTRY_VERIFY_WITH_TIMEOUT(
        (data = ojson::parse(callJson("downloadProgress", progress)["data"].get<std::string>()))["status"] ==
            "done",
        20000);
    QVERIFY(data["total_size"].get<qint64>() > 0);
    QCOMPARE(data["done_size"].get<qint64>(), data["total_size"].get<qint64>());
    QCOMPARE(QFileInfo(path).size(), data["total_size"].get<qint64>());
    QCOMPARE(contentIdOfFile(path), cid);
    QVERIFY(!QFile::exists(path + ".download"));
}

// Starts a download of the installer that the devnet sends in 200 pieces 50 ms apart (slow
// enough to cancel or to shut down under); the file's path, or empty when it did not start.
QString TestEngineNetwork::startSlowDownload(const QString &name) {
    // The passthrough rule makes the devnet send the installer in 200 pieces; the rule stays until
    // cleanup deletes all rules.
    const QString cid = installerCid();
    if (!_devnet.control("/control/faults", QStringLiteral(R"({"path": "/ap/hk-1/content/%1",
        "kind": "passthrough", "chunks": 200})")
                                                .arg(cid)
                                                .toUtf8()))
        return {};
    const QString path = QDir(_dir.path()).filePath("Documents/downloadFile/" + name + "_halvo.exe");
    ojson params;
    params["cid"] = cid.toStdString();
    params["download_path"] = path.toStdString();
    params["locator_url"] = (_devnet.base() + "/ap/hk-1").toStdString();
    return callJson("downloadFile", params)["code"].get<int>() == 0 ? path : QString();
}

// Cancels while the download is provably partial (some bytes in, total larger); both files are
// checked right after downloadCancel returns, with no waiting, so the engine must have removed
// them by then.
void TestEngineNetwork::cancelledDownloadLeavesNothing() {
    const QString path = startSlowDownload(QStringLiteral("cancel"));
    QVERIFY(!path.isEmpty());
    ojson progress;
    progress["file_path"] = path.toStdString();
    // Progress: the first pieces are in, the rest still on the way.
    ojson data;
    QTRY_VERIFY_WITH_TIMEOUT(
        (data = ojson::parse(callJson("downloadProgress", progress)["data"].get<std::string>()))["done_size"]
                .get<qint64>() > 0,
        15000);
    QCOMPARE(data["status"].get<std::string>(), std::string("downloading"));
    QVERIFY(data["total_size"].get<qint64>() > data["done_size"].get<qint64>());
    QCOMPARE(callJson("downloadCancel", progress)["code"].get<int>(), 0);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + ".download"));
}

void TestEngineNetwork::failedDownloadLeavesNothing_data() {
    // Each row's fragment is spliced into a JSON rule object after the content path. An empty
    // "why" matches any message, so the dropped row checks only the status and the cleanup.
    QTest::addColumn<QByteArray>("fault"); // a rule on the installer's content route, or none
    QTest::addColumn<bool>("knownCid");
    QTest::addColumn<QString>("why"); // part of the failed download's message
    // The connection breaks after the headers: the network is gone mid-download.
    QTest::newRow("dropped") << QByteArray(R"("kind": "drop")") << true << "";
    QTest::newRow("server error") << QByteArray(R"("status": 500, "body": "trouble")") << true << "HTTP 500";
    // Every byte arrives, of the right length, but they are not the bytes the id names.
    QTest::newRow("wrong bytes") << QByteArray(R"("kind": "corrupt")") << true
                                 << "does not match its content id";
    // No rule is set; the row uses a made-up id and expects the devnet to answer HTTP 404.
    QTest::newRow("unknown") << QByteArray() << false << "HTTP 404";
}

void TestEngineNetwork::failedDownloadLeavesNothing() {
    QFETCH(QByteArray, fault);
    QFETCH(bool, knownCid);
    QFETCH(QString, why);
    // For "server error" the rule sent is {"path": "/ap/hk-1/content/<cid>", "status": 500,
    // "body": "trouble"}.
    const QString cid =
        knownCid ? installerCid() : QStringLiteral("hv0000000000000000000000000000000000000000");
    if (!fault.isEmpty())
        QVERIFY(_devnet.control("/control/faults",
                                "{\"path\": \"/ap/hk-1/content/" + cid.toUtf8() + "\", " + fault + "}"));
    // The file is named after the data tag, so the rows never share a target path.
    const QString path =
        QDir(_dir.path())
            .filePath("Documents/downloadFile/" + QString(QTest::currentDataTag()) + "_halvo.exe");
    ojson params;
    params["cid"] = cid.toStdString();
    params["download_path"] = path.toStdString();
    params["locator_url"] = (_devnet.base() + "/ap/hk-1").toStdString();
    QCOMPARE(callJson("downloadFile", params)["code"].get<int>(), 0);
    ojson progress;
    progress["file_path"] = path.toStdString();
    ojson reply;
    // The last reply is kept; its top-level msg, not the data object, carries the failure reason
    // checked below.
    QTRY_COMPARE_WITH_TIMEOUT(
        ojson::parse((reply = callJson("downloadProgress", progress))["data"].get<std::string>())["status"]
            .get<std::string>(),
        std::string("failed"), 20000);
    QVERIFY2(QString::fromStdString(reply["msg"].get<std::string>()).contains(why),
             reply["msg"].get<std::string>().c_str());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + ".download"));
}

// The node is online and a slow download has bytes in, so Shutdown must stop both while they are
// busy.
void TestEngineNetwork::shutdownEndsTheRunAndTheDownloads() {
    // An online node and a slow download: the engine's threads at work.
    const QString repo = makeRepo("shutdown");
    QCOMPARE(callJson("startDaemon", startParams(repo))["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stateData()["online"].get<bool>(), 10000);
    const QString path = startSlowDownload(QStringLiteral("shutdown"));
    QVERIFY(!path.isEmpty());
    ojson progress;
    progress["file_path"] = path.toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(
        ojson::parse(callJson("downloadProgress", progress)["data"].get<std::string>())["done_size"]
                .get<qint64>() > 0,
        15000);

    // Returns once the threads are joined; a second call has nothing left to do.
    Shutdown();
    Shutdown();
    QCOMPARE(stateData()["running"].get<bool>(), false);
    const ojson data = ojson::parse(callJson("downloadProgress", progress)["data"].get<std::string>());
    QCOMPARE(data["status"].get<std::string>(), std::string("failed"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + ".download"));
    // The network was told the node went offline (it would otherwise count it online for 30 s).
    QFile file(QDir(repo).filePath("config.toml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString config = QString::fromUtf8(file.readAll());
    // Here at already includes the 9 characters of `Token = "`, so the slice length is simply the
    // quote's index minus at.
    const int at = config.indexOf("Token = \"") + 9;
    const QByteArray token = config.mid(at, config.indexOf('"', at) - at).toLatin1();
    const QString nodeId =
        QJsonDocument::fromJson(QByteArray::fromBase64(token)).object().value("node_id").toString();
    QVERIFY(!nodeId.isEmpty());
    // The devnet's own state must list this node and show it offline, so the shutdown told the
    // network before returning.
    const QJsonArray nodes = _devnet.request("GET", "/control/state")
                                 .json()
                                 .value(QLatin1String("data"))
                                 .toObject()
                                 .value(QLatin1String("nodes"))
                                 .toArray();
    bool seen = false;
    for (const QJsonValue &node : nodes) {
        if (node[QLatin1String("id")].toString() != nodeId)
            continue;
        seen = true;
        QVERIFY(!node[QLatin1String("online")].toBool());
    }
    QVERIFY(seen);
    // The engine still answers after its shutdown.
    QCOMPARE(callJson("state", nullptr)["code"].get<int>(), 0);
}

// Runs the tests under a QCoreApplication, whose event loop drives qWait and the QTRY macros.
QTEST_GUILESS_MAIN(TestEngineNetwork)
#include "tst_engine_network.moc"
