// The engine library through its C interface, without a network: the daemon's life cycle,
// the configuration store, the node key, the methods' refusals, requests that are malformed
// in every way we could think of, and calls from several threads at once. The engine with
// the network is tested in tst_engine_network.
#include "nodecore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

using ojson = nlohmann::ordered_json;

namespace {

// One call through the C interface: the reply text, freed with FreeCString.
std::string call(const std::string &request) {
    // JSONCall takes a non-const char pointer, so the request is copied into a writable buffer. A
    // null reply becomes an empty string, which the callers' parse then rejects.
    std::string buffer = request;
    char *reply = JSONCall(buffer.data());
    if (reply == nullptr)
        return {};
    std::string text(reply);
    FreeCString(reply);
    return text;
}

// JSONParams is JSON text inside the envelope, not a nested object; the "params not text" row
// shows an object there is refused.
std::string envelope(const std::string &method, const std::string &params) {
    ojson req;
    req["method"] = method;
    req["JSONParams"] = params;
    return req.dump();
}

ojson callJson(const std::string &method, const ojson &params) {
    // Null params send "" as JSONParams, the form used by methods without parameters.
    return ojson::parse(call(envelope(method, params.is_null() ? std::string() : params.dump())));
}

// The data of the state reply is itself JSON text, so it is parsed a second time.
ojson stateData() {
    const ojson reply = callJson("state", nullptr);
    return ojson::parse(reply["data"].get<std::string>());
}

} // namespace

// All tests share one engine in this process, so the daemon's running state carries over between
// tests, which QtTest runs in declaration order. Tests that start the daemon stop it before they
// end, and tests that expect a refusal check afterwards that it is not running. _dir is shared
// scratch space, and each test works in its own subfolder.
class TestEngineApi : public QObject {
    Q_OBJECT

private slots:
    void replyEnvelopeHasFixedKeys();
    void daemonLifeCycle();
    void startRefusesBadRepoPath();
    void startRefusesBadConfig_data();
    void startRefusesBadConfig();
    void mergeConfigWritesAtomically();
    void mergeConfigRejectsInvalidToml();
    void signVerifiesWithNodeKey();
    void damagedKeyIsNamed_data();
    void damagedKeyIsNamed();
    void unfinishedWritesClearedAtStart();
    void signRefusesEmptyHash();
    void malformedRequests_data();
    void malformedRequests();
    void freeUpNeedsRunningDaemon();
    void refusedParameters_data();
    void refusedParameters();
    void checkLocatorsWithoutNetwork();
    void concurrentCallsAreSafe();
    void freeCStringAcceptsNull();

private:
    QTemporaryDir _dir;
};

void TestEngineApi::replyEnvelopeHasFixedKeys() {
    // ordered_json keeps the reply's keys in text order, so the iteration also checks the order:
    // code, msg, data, and nothing else.
    const ojson reply = ojson::parse(call(envelope("state", "")));
    QCOMPARE(reply.size(), size_t(3));
    auto it = reply.begin();
    QCOMPARE(QString::fromStdString(it.key()), QStringLiteral("code"));
    QCOMPARE(QString::fromStdString((++it).key()), QStringLiteral("msg"));
    QCOMPARE(QString::fromStdString((++it).key()), QStringLiteral("data"));
    // data is a string even for state, and it holds JSON text.
    QVERIFY(reply["data"].is_string());
}

void TestEngineApi::daemonLifeCycle() {
    // The repository name has a space and non-ASCII characters, to check path handling.
    const std::string repo = QDir(_dir.path()).filePath("中文 repo").toStdString();
    const std::string log = QDir(_dir.path()).filePath("edge.log").toStdString();
    ojson params;
    params["repoPath"] = repo;
    params["logPath"] = log;
    params["locatorURL"] = "http://127.0.0.1:1/ap/nowhere"; // nothing listens there

    // Before any start, stop and restart are refused with -977 and the state reports not running.
    QCOMPARE(stateData()["running"].get<bool>(), false);
    QCOMPARE(callJson("stopDaemon", nullptr)["code"].get<int>(), -977);
    QCOMPARE(callJson("restart", ojson::object())["code"].get<int>(), -977);

    QCOMPARE(callJson("startDaemon", params)["code"].get<int>(), 0);
    QVERIFY(QDir(QString::fromStdString(repo)).exists());
    QCOMPARE(stateData()["running"].get<bool>(), true);
    // A second start while the daemon runs is refused with -980 instead of starting another one.
    QCOMPARE(callJson("startDaemon", params)["code"].get<int>(), -980);
    // Without a network the node runs but is not online, and a lost connection is no
    // reason to show the member.
    QTest::qWait(300);
    // The pause before this gives the daemon time to try the unreachable locator.
    QCOMPARE(stateData()["online"].get<bool>(), false);
    QVERIFY(stateData()["errMsg"].get<std::string>().empty());

    // restart leaves the daemon running.
    QCOMPARE(callJson("restart", ojson::object())["code"].get<int>(), 0);
    QCOMPARE(stateData()["running"].get<bool>(), true);
    // The daemon made its key and its storage folder in the repository.
    QVERIFY(QFile::exists(QDir(QString::fromStdString(repo)).filePath("node.key")));
    QVERIFY(QDir(QString::fromStdString(repo)).exists("storage/blocks"));

    // The stop is timed and must return within 3 s.
    QElapsedTimer stopTimer;
    stopTimer.start();
    QCOMPARE(callJson("stopDaemon", nullptr)["code"].get<int>(), 0);
    QVERIFY2(stopTimer.elapsed() < 3000, "a stop must not keep its caller waiting");
    const ojson stopped = stateData();
    QCOMPARE(stopped["running"].get<bool>(), false);
    QCOMPARE(stopped["online"].get<bool>(), false);

    // The daemon wrote its log as one JSON object per line.
    QFile file(QString::fromStdString(log));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Trimming drops the final newline, so no empty line is parsed. At least two lines are
    // expected after a start and a stop.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    QVERIFY(lines.size() >= 2);
    // ts must be ISO 8601 with a four-digit year, seconds with three decimals and an explicit
    // ±hh:mm offset.
    static const QRegularExpression iso(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2}$)");
    for (const QByteArray &line : lines) {
        const ojson entry = ojson::parse(line.toStdString());
        // Each entry has exactly four keys in the order level, ts, msg, logger, all strings, and
        // level must be lower case.
        QCOMPARE(entry.size(), size_t(4));
        auto it = entry.begin();
        for (const char *key : {"level", "ts", "msg", "logger"}) {
            QCOMPARE(QString::fromStdString(it.key()), QString(key));
            QVERIFY(it->is_string());
            ++it;
        }
        const QString level = QString::fromStdString(entry["level"].get<std::string>());
        QCOMPARE(level, level.toLower());
        QVERIFY2(iso.match(QString::fromStdString(entry["ts"].get<std::string>())).hasMatch(),
                 line.constData());
    }
}

void TestEngineApi::startRefusesBadRepoPath() {
    // A plain file where a folder is needed makes the repository path impossible to create. Both
    // that path and an empty one give -998 and leave the daemon stopped.
    QFile blocker(QDir(_dir.path()).filePath("plain-file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ojson params;
    params["repoPath"] = QDir(_dir.path()).filePath("plain-file/repo").toStdString();
    params["logPath"] = "";
    QCOMPARE(callJson("startDaemon", params)["code"].get<int>(), -998);
    params["repoPath"] = "";
    QCOMPARE(callJson("startDaemon", params)["code"].get<int>(), -998);
    QCOMPARE(stateData()["running"].get<bool>(), false);
}

void TestEngineApi::startRefusesBadConfig_data() {
    // Each row holds a config.toml text and the expected code. Text that is not TOML, a value of
    // the wrong type or a negative one, and a locator that is not http give -992. A storage path
    // that is relative or names a file gives -991, and a file that cannot be read gives -990.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("code");
    QTest::newRow("not toml") << QByteArray("[Storage\nPath = ") << -992;
    QTest::newRow("size is text") << QByteArray("[Storage]\nStorageGB = \"eight\"\n") << -992;
    QTest::newRow("negative limit") << QByteArray("[Bandwidth]\nBandwidthUp = -5\n") << -992;
    QTest::newRow("relative storage path") << QByteArray("[Storage]\nPath = \"data\"\n") << -991;
    QTest::newRow("storage path is a file") << QByteArray("[Storage]\nPath = \"@FILE@\"\n") << -991;
    QTest::newRow("access point not http")
        << QByteArray("[Network]\nLocatorURL = \"file:///etc/passwd\"\n") << -992;
    QTest::newRow("unreadable") << QByteArray() << -990;
}

void TestEngineApi::startRefusesBadConfig() {
    QFETCH(QByteArray, config);
    QFETCH(int, code);
    // Each row gets its own repository named after its data tag, so rows cannot affect each other.
    const QString repo = QDir(_dir.path()).filePath(QStringLiteral("badcfg-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(repo));
    const QString blocker = QDir(repo).filePath("blocker");
    QFile(blocker).open(QIODevice::WriteOnly);
    // @FILE@ becomes the path of the plain file "blocker" made just above, so the storage path
    // names a file.
    config.replace("@FILE@", blocker.toUtf8());
    const QString file = QDir(repo).filePath("config.toml");
    // The empty row makes config.toml a folder, which cannot be read as a file.
    if (config.isEmpty()) {
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be cannot be read
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config);
    }
    ojson params;
    params["repoPath"] = repo.toStdString();
    params["logPath"] = QDir(repo).filePath("edge.log").toStdString();
    // Rows whose config sets LocatorURL get an empty locatorURL parameter; the others get the
    // unreachable loopback one.
    params["locatorURL"] = config.contains("LocatorURL") ? "" : "http://127.0.0.1:1/ap/x";
    const ojson reply = callJson("startDaemon", params);
    QCOMPARE(reply["code"].get<int>(), code);
    QVERIFY(!reply["msg"].get<std::string>().empty());
    QCOMPARE(stateData()["running"].get<bool>(), false);
    // A refused start leaves config.toml byte for byte as it was written.
    if (!config.isEmpty()) { // the member's file is left as it was
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), config);
    }
}

void TestEngineApi::mergeConfigWritesAtomically() {
    // mergeConfig creates the nested repository folder itself.
    const QString repo = QDir(_dir.path()).filePath("merge/nested");
    // Non-ASCII text and a Windows-style path must come back unchanged.
    const std::string config = "[Basic]\nToken = \"\"\n\n[Storage]\nPath = \"D:/数据\"\nStorageGB = 64\n";
    ojson params;
    params["repoPath"] = repo.toStdString();
    params["config"] = config;
    QCOMPARE(callJson("mergeConfig", params)["code"].get<int>(), 0);
    QFile file(QDir(repo).filePath("config.toml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), config);
    file.close();

    // The second call replaces the whole text. The test expects exactly the new text, with no
    // Storage section kept from before.
    params["config"] = "[Basic]\nToken = \"x\"\n";
    QCOMPARE(callJson("mergeConfig", params)["code"].get<int>(), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), std::string("[Basic]\nToken = \"x\"\n"));
    // Only the file itself is left behind: no temporary files.
    QCOMPARE(QDir(repo).entryList(QDir::Files | QDir::Hidden), QStringList{"config.toml"});
}

void TestEngineApi::mergeConfigRejectsInvalidToml() {
    const QString repo = QDir(_dir.path()).filePath("merge-bad");
    ojson params;
    params["repoPath"] = repo.toStdString();
    params["config"] = "[Basic]\nToken = \"kept\"\n";
    QCOMPARE(callJson("mergeConfig", params)["code"].get<int>(), 0);
    // Broken TOML is refused with -992, the same code start gives for text that is not TOML, and
    // the earlier file stays as it was.
    params["config"] = "[Basic\nToken = ";
    const ojson reply = callJson("mergeConfig", params);
    QCOMPARE(reply["code"].get<int>(), -992);
    QVERIFY(!reply["msg"].get<std::string>().empty());
    QFile file(QDir(repo).filePath("config.toml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), std::string("[Basic]\nToken = \"kept\"\n"));
}

void TestEngineApi::signVerifiesWithNodeKey() {
    // libsodium must be initialised before its functions are used.
    QVERIFY(sodium_init() >= 0);
    const QString repo = QDir(_dir.path()).filePath("signing");
    ojson params;
    params["repoPath"] = repo.toStdString();
    // sign creates node.key when the repository has none.
    params["hash"] = "5f2b9c0e-binding-hash";
    const ojson first = callJson("sign", params);
    QCOMPARE(first["code"].get<int>(), 0);
    const ojson data = ojson::parse(first["data"].get<std::string>());
    const std::string sigHex = data["signature"].get<std::string>();

    // The key file is the owner's alone, and the public key derived from it verifies.
    const QString keyPath = QDir(repo).filePath("node.key");
    struct stat st {};
    QCOMPARE(::stat(keyPath.toLocal8Bit().constData(), &st), 0);
    // Only the owner's read and write bits may be set (0600).
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QFile keyFile(keyPath);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // The file holds the seed as hex text, crypto_sign_SEEDBYTES long once decoded. The key pair
    // is derived from it with libsodium, and the public key is compared with the hex in the reply.
    const QByteArray seed = QByteArray::fromHex(keyFile.readAll().trimmed());
    QCOMPARE(seed.size(), int(crypto_sign_SEEDBYTES));
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char *>(seed.constData()));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(pk), sizeof pk).toHex().toStdString(),
             data["publicKey"].get<std::string>());
    // The signature covers the bytes of the hash string as given, and is checked against the
    // derived public key.
    const QByteArray sig = QByteArray::fromHex(QByteArray::fromStdString(sigHex));
    const std::string msg = "5f2b9c0e-binding-hash";
    QCOMPARE(crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                                         reinterpret_cast<const unsigned char *>(msg.data()), msg.size(), pk),
             0);

    // The key is kept: a second signature comes from the same key.
    const ojson second = callJson("sign", params);
    QVERIFY(ojson::parse(second["data"].get<std::string>())["publicKey"] == data["publicKey"]);

    // A damaged key is reported, not replaced.
    keyFile.close();
    // Overwrites the key with text that is not hex. sign then fails with -993 instead of making a
    // new key.
    QVERIFY(keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    keyFile.write("not a key");
    keyFile.close();
    QCOMPARE(callJson("sign", params)["code"].get<int>(), -993);
}

void TestEngineApi::damagedKeyIsNamed_data() {
    // The rows cover both methods that read the key, sign and startDaemon, with content that is
    // not hex, too short, or empty.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("sign, not hex") << QStringLiteral("sign") << QByteArray("not a key\n");
    QTest::newRow("sign, short") << QStringLiteral("sign") << QByteArray("abcdef\n");
    QTest::newRow("start, not hex") << QStringLiteral("startDaemon") << QByteArray("not a key\n");
    QTest::newRow("start, empty") << QStringLiteral("startDaemon") << QByteArray();
}

void TestEngineApi::damagedKeyIsNamed() {
    QFETCH(QString, method);
    QFETCH(QByteArray, content);
    const QString repo = QDir(_dir.path()).filePath(QStringLiteral("damaged key ") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(repo));
    const QString keyPath = QDir(repo).filePath("node.key");
    QFile key(keyPath);
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(content);
    key.close();

    ojson params;
    params["repoPath"] = repo.toStdString();
    params["hash"] = "5f2b9c0e-binding-hash";
    params["logPath"] = QDir(repo).filePath("edge.log").toStdString();
    params["locatorURL"] = "http://127.0.0.1:1/ap/nowhere";
    const ojson reply = callJson(method.toStdString(), params);
    // Every damaged key gives -993, whichever method read it.
    QCOMPARE(reply["code"].get<int>(), -993);
    // The member learns which file to look at; the file itself is kept as it was.
    const QString msg = QString::fromStdString(reply["msg"].get<std::string>());
    // The message carries the key's full path.
    QVERIFY2(msg.contains(keyPath), qPrintable(msg));
    QVERIFY(key.open(QIODevice::ReadOnly));
    QCOMPARE(key.readAll(), content);
    // A start with a damaged key leaves no daemon running.
    QCOMPARE(stateData()["running"].get<bool>(), false);
}

void TestEngineApi::unfinishedWritesClearedAtStart() {
    const QString repo = QDir(_dir.path()).filePath("unfinished");
    const QString outside = QDir(_dir.path()).filePath("outside.toml");
    QVERIFY(QDir().mkpath(repo));
    // Writes a file in the repository and reports whether every byte was written.
    auto make = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(repo).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // An hour unchanged: no write of anyone is still under way.
    auto age = [&](const QString &path) {
        // Sets both the access and modification times an hour back. AT_SYMLINK_NOFOLLOW ages a
        // link itself, not its target.
        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    // The stale names are a dot, one of the engine's file names, ".tmp-" and a lower-case hex
    // suffix of any length, all aged an hour.
    const QStringList stale{".config.toml.tmp-1a2b3c4d5e6f7081", ".node.key.tmp-ff", ".netflow.json.tmp-0"};
    const QStringList kept{".config.toml.tmp-abc0",  // written just now
                           ".config.toml.tmp-xyz",   // not a name the engine gives
                           ".settings.toml.tmp-abc", // not one of the engine's files
                           "config.toml.tmp-abc",    // no leading dot
                           ".node.key.tmp-12",       // a folder
                           ".config.toml.tmp-abcd"}; // a link to a file outside
    for (const QString &name : stale)
        QVERIFY(make(name, "half a write") && age(QDir(repo).filePath(name)));
    // kept[0] is not aged, so it still counts as a write under way.
    QVERIFY(make(kept[0], "a write under way"));
    QVERIFY(make(kept[1], "x") && age(QDir(repo).filePath(kept[1])));
    QVERIFY(make(kept[2], "x") && age(QDir(repo).filePath(kept[2])));
    QVERIFY(make(kept[3], "x") && age(QDir(repo).filePath(kept[3])));
    QVERIFY(QDir(repo).mkdir(kept[4]) && age(QDir(repo).filePath(kept[4])));
    QFile target(outside);
    QVERIFY(target.open(QIODevice::WriteOnly) && target.write("not the engine's") > 0);
    target.close();
    QVERIFY(QFile::link(outside, QDir(repo).filePath(kept[5])));
    // The outside target is aged too, so age alone does not decide; being a link is what keeps
    // kept[5].
    QVERIFY(age(QDir(repo).filePath(kept[5])) && age(outside));

    ojson params;
    params["repoPath"] = repo.toStdString();
    params["logPath"] = QDir(repo).filePath("edge.log").toStdString();
    params["locatorURL"] = "http://127.0.0.1:1/ap/nowhere";
    // The stale files are cleared during startDaemon, and the daemon is stopped right after.
    QCOMPARE(callJson("startDaemon", params)["code"].get<int>(), 0);
    QCOMPARE(callJson("stopDaemon", nullptr)["code"].get<int>(), 0);

    for (const QString &name : stale)
        QVERIFY2(!QFileInfo::exists(QDir(repo).filePath(name)), qPrintable(name));
    // exists() follows links, so a link is also accepted through isSymLink().
    for (const QString &name : kept)
        QVERIFY2(QFileInfo(QDir(repo).filePath(name)).exists() ||
                     QFileInfo(QDir(repo).filePath(name)).isSymLink(),
                 qPrintable(name));
    // The link is still a link, and the file outside it kept its bytes.
    QVERIFY(QFileInfo(QDir(repo).filePath(kept[5])).isSymLink());
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("not the engine's"));
}

void TestEngineApi::signRefusesEmptyHash() {
    ojson params;
    params["repoPath"] = QDir(_dir.path()).filePath("signing-empty").toStdString();
    params["hash"] = "";
    // An empty hash is refused with -995.
    QCOMPARE(callJson("sign", params)["code"].get<int>(), -995);
}

void TestEngineApi::malformedRequests_data() {
    // Every row is a request text that must still get a well-formed reply with code -997.
    // JSONParams must be a string that holds a JSON object, and a wrongly typed or missing
    // repoPath is refused too. The last row nests 100000 arrays and must still get the same reply.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("code");
    QTest::newRow("empty text") << QByteArray("") << -997;
    QTest::newRow("not json") << QByteArray("hello engine") << -997;
    QTest::newRow("json array") << QByteArray("[1,2]") << -997;
    QTest::newRow("no method") << QByteArray(R"({"JSONParams":""})") << -997;
    QTest::newRow("method not text") << QByteArray(R"({"method":12,"JSONParams":""})") << -997;
    QTest::newRow("unknown method") << QByteArray(R"({"method":"format","JSONParams":""})") << -997;
    QTest::newRow("params not text") << QByteArray(R"({"method":"startDaemon","JSONParams":{}})") << -997;
    QTest::newRow("params not json") << QByteArray(R"({"method":"startDaemon","JSONParams":"{"})") << -997;
    QTest::newRow("params an array") << QByteArray(R"({"method":"sign","JSONParams":"[]"})") << -997;
    QTest::newRow("missing repoPath")
        << QByteArray(R"({"method":"startDaemon","JSONParams":"{\"logPath\":\"x\"}"})") << -997;
    QTest::newRow("repoPath a number")
        << QByteArray(R"({"method":"mergeConfig","JSONParams":"{\"repoPath\":5,\"config\":\"\"}"})") << -997;
    // The method's bytes 0xff 0xfe are not valid UTF-8.
    QTest::newRow("invalid utf-8") << QByteArray("{\"method\":\"st\xff\xfe\",\"JSONParams\":\"\"}") << -997;
    QTest::newRow("truncated") << QByteArray(R"({"method":"state","JSONPa)") << -997;
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << -997;
}

void TestEngineApi::malformedRequests() {
    QFETCH(QByteArray, request);
    QFETCH(int, code);
    const std::string text = call(request.toStdString());
    // Parsing without exceptions turns a reply that is not JSON into a discarded value, and the
    // check then fails with the reply text as its message.
    const ojson reply = ojson::parse(text, nullptr, false);
    QVERIFY2(!reply.is_discarded(), text.c_str());
    QCOMPARE(reply["code"].get<int>(), code);
    QVERIFY(!reply["msg"].get<std::string>().empty());
    QVERIFY(reply["data"].is_string());
}

// Without a running daemon, both free-up methods fail with a non-zero code and this exact message.
void TestEngineApi::freeUpNeedsRunningDaemon() {
    ojson size;
    size["size"] = 1;
    const ojson req = callJson("reqFreeUpDisk", size);
    QVERIFY(req["code"].get<int>() != 0);
    QCOMPARE(req["msg"].get<std::string>(), std::string("please start edge service first"));
    const ojson st = callJson("stateFreeUpDisk", ojson::object());
    QVERIFY(st["code"].get<int>() != 0);
    QCOMPARE(st["msg"].get<std::string>(), std::string("please start edge service first"));
}

void TestEngineApi::refusedParameters_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<int>("code");
    // size must be a positive integer: missing, text, zero and negative values are all refused.
    QTest::newRow("free-up without size") << "reqFreeUpDisk" << QByteArray("{}") << -997;
    QTest::newRow("free-up size text") << "reqFreeUpDisk" << QByteArray(R"({"size":"2"})") << -997;
    QTest::newRow("free-up size zero") << "reqFreeUpDisk" << QByteArray(R"({"size":0})") << -997;
    QTest::newRow("free-up size negative") << "reqFreeUpDisk" << QByteArray(R"({"size":-3})") << -997;
    // A content id is "hv" and the first 40 lower-case hex digits of its bytes' SHA-256.
    const QByteArray hex40 = "0123456789abcdef0123456789abcdef01234567";
    // Builds the downloadFile parameters as JSON text by joining strings. The values used here
    // contain no quotes or backslashes.
    const auto download = [](const QByteArray &cid, const QByteArray &path, const QByteArray &url) {
        return R"({"cid":")" + cid + R"(","download_path":")" + path + R"(","locator_url":")" + url + R"("})";
    };
    // Each download row changes one part of a valid request: "hv" plus hex40 (42 characters), an
    // absolute path and an http locator. The "not hex" row keeps the length by putting "g" as the
    // 40th digit.
    QTest::newRow("download cid a path")
        << "downloadFile" << download("../etc", "/tmp/x/a.exe", "http://a") << -997;
    QTest::newRow("download cid too short")
        << "downloadFile" << download("hv01", "/tmp/x/a.exe", "http://a") << -997;
    QTest::newRow("download cid too long")
        << "downloadFile" << download("hv" + hex40 + "8", "/tmp/x/a.exe", "http://a") << -997;
    QTest::newRow("download cid upper-case")
        << "downloadFile" << download("hv" + hex40.toUpper(), "/tmp/x/a.exe", "http://a") << -997;
    QTest::newRow("download cid without hv")
        << "downloadFile" << download("ab" + hex40, "/tmp/x/a.exe", "http://a") << -997;
    QTest::newRow("download cid not hex")
        << "downloadFile" << download("hv" + hex40.left(39) + "g", "/tmp/x/a.exe", "http://a") << -997;
    QTest::newRow("download relative path")
        << "downloadFile" << download("hv" + hex40, "a.exe", "http://a") << -997;
    QTest::newRow("download not http")
        << "downloadFile" << download("hv" + hex40, "/tmp/x/a.exe", "ftp://a") << -997;
    QTest::newRow("download missing cid")
        << "downloadFile" << QByteArray(R"({"download_path":"/tmp/x/a.exe","locator_url":"http://a"})")
        << -997;
    // Progress or cancel for a file nothing is downloading gives -988. Progress still returns
    // data, with status "failed".
    QTest::newRow("progress of nothing")
        << "downloadProgress" << QByteArray(R"({"file_path":"/none/a.exe"})") << -988;
    QTest::newRow("cancel of nothing")
        << "downloadCancel" << QByteArray(R"({"file_path":"/none/a.exe"})") << -988;
    // checkLocators needs an endpoint, and it must be http.
    QTest::newRow("locators without endpoint") << "checkLocators" << QByteArray("{}") << -997;
    QTest::newRow("locators not http")
        << "checkLocators" << QByteArray(R"({"endpoint":"file:///etc"})") << -997;
}

void TestEngineApi::refusedParameters() {
    QFETCH(QString, method);
    QFETCH(QByteArray, params);
    QFETCH(int, code);
    const ojson reply = ojson::parse(call(envelope(method.toStdString(), params.toStdString())));
    QCOMPARE(reply["code"].get<int>(), code);
    QVERIFY(!reply["msg"].get<std::string>().empty());
    if (method == "downloadProgress") {
        const ojson data = ojson::parse(reply["data"].get<std::string>());
        QCOMPARE(data["status"].get<std::string>(), std::string("failed"));
    }
}

void TestEngineApi::checkLocatorsWithoutNetwork() {
    ojson params;
    // Nothing listens on port 1 on loopback, so the check fails with -984 and a message.
    params["endpoint"] = "http://127.0.0.1:1/rest/api/v1/user/locators";
    const ojson reply = callJson("checkLocators", params);
    QCOMPARE(reply["code"].get<int>(), -984);
    QVERIFY(!reply["msg"].get<std::string>().empty());
}

void TestEngineApi::concurrentCallsAreSafe() {
    // The client sends one call at a time, but nothing breaks when several threads call.
    const std::string repo = QDir(_dir.path()).filePath("concurrent").toStdString();
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    // 4 threads × 40 calls. (t + i) % 5 picks the method, so the threads tend to issue different
    // methods at the same moment: state, start, stop, sign, and free-up state.
    for (int t = 0; t < 4; ++t) {
        // repo is captured by copy, and only the atomic counter is shared between the threads.
        threads.emplace_back([t, repo, &bad] {
            for (int i = 0; i < 40; ++i) {
                ojson params;
                std::string method;
                switch ((t + i) % 5) {
                case 0:
                    method = "state";
                    break;
                case 1:
                    method = "startDaemon";
                    params["repoPath"] = repo;
                    params["logPath"] = repo + "/edge.log";
                    params["locatorURL"] = "http://127.0.0.1:1/ap/x";
                    break;
                case 2:
                    method = "stopDaemon";
                    break;
                case 3:
                    method = "sign";
                    params["repoPath"] = repo;
                    // Each round signs a different hash.
                    params["hash"] = "h" + std::to_string(i);
                    break;
                default:
                    method = "stateFreeUpDisk";
                    params = ojson::object();
                }
                const ojson reply = ojson::parse(
                    call(envelope(method, params.is_null() ? std::string() : params.dump())), nullptr, false);
                // A reply counts as bad only if it is not JSON or has no integer code. Refusals
                // count as good.
                if (reply.is_discarded() || !reply["code"].is_number_integer())
                    ++bad;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    QCOMPARE(bad.load(), 0);
    // Whichever call ran last may have left the daemon running, so it is stopped here. The code is
    // not checked, since the daemon may already be stopped.
    callJson("stopDaemon", nullptr);
    QCOMPARE(stateData()["running"].get<bool>(), false);
}

void TestEngineApi::freeCStringAcceptsNull() {
    // Freeing null must do nothing.
    FreeCString(nullptr);
    // A null request gets a -997 reply, which must still be freed.
    char *reply = JSONCall(nullptr);
    QVERIFY(reply != nullptr);
    QCOMPARE(ojson::parse(reply)["code"].get<int>(), -997);
    FreeCString(reply);
}

QTEST_GUILESS_MAIN(TestEngineApi)
#include "tst_engine_api.moc"
