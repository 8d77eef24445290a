// The engine's parts on their own: the token written into config.toml, the content store's
// capacity, the traffic limits, the log's time stamps, the repository's lock and the bounds on
// a server's reply.
#include "codes.h"
#include "content_store.h"
#include "daemon.h"
#include "edge_log.h"
#include "http_client.h"
#include "json_limits.h"
#include "node_config.h"
#include "repo_lock.h"
#include "throttle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>
#include <sodium.h>
#include <toml++/toml.h>

#include <climits>
#include <fstream>
#include <limits>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace nodecore;

namespace {

// Truncates and writes the bytes exactly as given; binary mode keeps "\n" from being translated,
// so the line checks below see what was written.
void writeText(const fs::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string rather than an
// error.
std::string readText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Each private slot is one QtTest case, and a slot ending in _data supplies the rows for the case
// of the same name. All cases share _dir but each works in its own subfolder, so no case sees
// another's files.
class TestEngineParts : public QObject {
    Q_OBJECT

private slots:
    void tokenIsBase64OfIds();
    void writeTokenKeepsEverythingElse_data();
    void writeTokenKeepsEverythingElse();
    void rewrittenDocumentKeepsNotation_data();
    void rewrittenDocumentKeepsNotation();
    void configLoadReadsLimits();
    void storeNeverGoesBeyondCapacity();
    void storeCountsWhatIsThereAndDropsPartials();
    void storeReleasesOldestFirst();
    void storeRefusesUnsafeIds_data();
    void storeRefusesUnsafeIds();
    void volumeMeterStopsAtCap();
    void rateLimiterNeverExceedsRate();
    void logTimestampIsIso8601WithOffset();
    void twoNodesNeverShareARepository();
    void lockOfAKilledProcessDoesNotBlock();
    void replyBoundsDecideWhatIsKept_data();
    void replyBoundsDecideWhatIsKept();
    void replyNumbersOutOfRangeAreNotTaken_data();
    void replyNumbersOutOfRangeAreNotTaken();

private:
    // One temporary folder for the whole run, removed when the test object is destroyed.
    QTemporaryDir _dir;
};

void TestEngineParts::tokenIsBase64OfIds() {
    // sodium_init returns 0 on the first call, 1 when already initialized and -1 on failure, so
    // ">= 0" accepts both successes.
    QVERIFY(sodium_init() >= 0);
    const std::string token = makeToken("e_0123", "asia-hk");
    // The token is decoded and compared byte for byte, so key order and the absence of spaces in
    // the JSON are part of what is checked.
    const QByteArray json = QByteArray::fromBase64(QByteArray::fromStdString(token));
    QCOMPARE(json, QByteArray(R"({"node_id":"e_0123","area_id":"asia-hk"})"));
}

// keepsText is false only for dotted keys: there the document is written again, so only the parsed
// values can be compared, not the lines.
void TestEngineParts::writeTokenKeepsEverythingElse_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("keepsText"); // the rest of the file is kept byte for byte
    // The trailing "# mine" comment and the empty Token line test that a comment after a value
    // survives and that an existing key is replaced rather than duplicated.
    QTest::newRow("token present") << QString(
                                          "# node settings\n[Network]\nLocatorURL = \"http://a/ap\"  # mine\n"
                                          "[Basic]\nToken = \"\"\nExtra = 7\n[CPU]\nCores = 2\n")
                                   << true;
    QTest::newRow("basic without token")
        << QString("[Basic]\nOther = \"x\"\n[Storage]\nStorageGB = 9\n") << true;
    // Non-ASCII text in a value checks that UTF-8 passes through the edit unchanged.
    QTest::newRow("no basic section") << QString("[Storage]\nPath = \"/data/中文\"\nStorageGB = 9\n") << true;
    // An empty file makes the writer add both the [Basic] header and the token.
    QTest::newRow("empty file") << QString() << true;
    QTest::newRow("dotted keys") << QString("Basic.Token = \"old\"\nStorage.StorageGB = 3\n") << false;
}

void TestEngineParts::writeTokenKeepsEverythingElse() {
    QFETCH(QString, before);
    QFETCH(bool, keepsText);
    // The data tag names the repository folder, so each row has its own config.toml.
    const fs::path repo = fs::path(_dir.path().toStdString()) / QTest::currentDataTag();
    fs::create_directories(repo);
    writeText(repo / "config.toml", before.toStdString());
    // Parsed before the write, to build the table the result must equal.
    const toml::table original = toml::parse(before.toStdString());

    QVERIFY(writeToken(repo, "dG9rZW4=").ok());
    const std::string after = readText(repo / "config.toml");
    toml::table parsed = toml::parse(after);
    // value_or("") turns a missing or non-string token into an empty string, so the comparison
    // fails instead of throwing.
    QCOMPARE(parsed.at_path("Basic.Token").value<std::string>().value_or(""), std::string("dG9rZW4="));
    // Every other value is unchanged.
    toml::table expected = original;
    // Rows without a [Basic] table get an empty one first, so as_table() below is not null and the
    // token has a table to go into.
    if (!expected.contains("Basic"))
        expected.insert("Basic", toml::table{});
    expected["Basic"].as_table()->insert_or_assign("Token", "dG9rZW4=");
    // Table equality covers every key and value, so a changed, lost or added value anywhere fails
    // here.
    QVERIFY(parsed == expected);
    if (keepsText) {
        // Only the token line changed or was added; comments and layout stay.
        const bool hadBasic = before.contains("[Basic]");
        // Blank lines are skipped on both sides, so the writer may add or drop them. The new token
        // line and, when the file had none, the added [Basic] header are removed from the result.
        // For "token present", both lists end as the same seven lines, from "# node settings" to
        // "Cores = 2".
        QStringList kept;
        for (const QString &line : QString::fromStdString(after).split('\n'))
            if (!line.isEmpty() && line != "Token = \"dG9rZW4=\"" && (hadBasic || line != "[Basic]"))
                kept << line;
        QStringList original;
        for (const QString &line : before.split('\n'))
            if (!line.isEmpty() && line != "Token = \"\"")
                original << line;
        QCOMPARE(kept, original);
    }
    // Nothing else is left in the folder.
    QCOMPARE(QDir(QString::fromStdString(repo.string())).entryList(QDir::Files | QDir::Hidden),
             QStringList{"config.toml"});
}

// A layout the line edit cannot follow (a dotted key) makes the engine write the whole
// document again: each number, date and time keeps the notation the member wrote it in.
void TestEngineParts::rewrittenDocumentKeepsNotation_data() {
    // The TOML source text of one value, placed after "Value = " in an [Extra] table so it can be
    // compared on its own.
    QTest::addColumn<QString>("written");
    QTest::newRow("hexadecimal") << QString("0x1F");
    QTest::newRow("hexadecimal, lower case") << QString("0xdead_beef");
    QTest::newRow("octal") << QString("0o755");
    QTest::newRow("binary") << QString("0b1010");
    QTest::newRow("plus zero") << QString("+0");
    QTest::newRow("minus zero") << QString("-0");
    QTest::newRow("plus sign") << QString("+42");
    // Arrays and inline tables check that the notation is kept for values nested inside them too.
    QTest::newRow("in an array") << QString("[0x10, 0o7, 0b1, -0]");
    QTest::newRow("in an inline table") << QString("{ mask = 0xFF, mode = 0o644 }");
    QTest::newRow("float with an exponent") << QString("+1e3");
    QTest::newRow("local date and time") << QString("1979-05-27 07:32:00");
}

void TestEngineParts::rewrittenDocumentKeepsNotation() {
    QFETCH(QString, written);
    // A separate "notation" folder keeps these repositories apart from the
    // writeTokenKeepsEverythingElse rows.
    const fs::path repo = fs::path(_dir.path().toStdString()) / "notation" / QTest::currentDataTag();
    fs::create_directories(repo);
    const std::string before = "Basic.Token = \"old\"\n[Extra]\nValue = " + written.toStdString() + "\n";
    writeText(repo / "config.toml", before);

    QVERIFY(writeToken(repo, "dG9rZW4=").ok());
    const std::string after = readText(repo / "config.toml");
    // The token must appear as a [Basic] header with the token on the very next line. On failure,
    // the whole document is printed.
    QVERIFY2(after.find("[Basic]\nToken = \"dG9rZW4=\"") != std::string::npos, after.c_str());
    // The same values, and the member's own digits: only the spaces a writer chooses may differ.
    QVERIFY(toml::parse(after)["Extra"] == toml::parse(before)["Extra"]);
    QString line;
    // Only one line starts with "Value", so the loop picks up the rewritten value line.
    for (const QString &l : QString::fromStdString(after).split('\n'))
        if (l.startsWith("Value"))
            line = l;
    // Spaces and underscores are dropped and letters lowered. For example, "0xdead_beef" and
    // "0xDEADBEEF" both become "value=0xdeadbeef", but a writer that turned "+0" into "0" or the
    // date's space into "T" would not match.
    const auto digits = [](QString text) { return text.remove(' ').remove('_').toLower(); };
    QCOMPARE(digits(line), digits("Value = " + written));
}

void TestEngineParts::configLoadReadsLimits() {
    const fs::path repo = fs::path(_dir.path().toStdString()) / "limits";
    fs::create_directories(repo);
    // Each section and key that NodeConfig::load is expected to read, with an absolute storage
    // path under the repository.
    writeText(repo / "config.toml", "[Network]\nLocatorURL = \"http://127.0.0.1:9/ap/x\"\n[Bandwidth]\n"
                                    "BandwidthUp = 10\nBandwidthDown = 20\n[Netflow]\nNetflowUp = 50\n"
                                    "NetflowDown = 60\n[Storage]\nPath = \"" +
                                        (repo / "data").string() + "\"\nStorageGB = 12\n");
    NodeConfig cfg;
    QVERIFY(NodeConfig::load(repo, cfg).ok());
    QCOMPARE(cfg.locatorURL, std::string("http://127.0.0.1:9/ap/x"));
    QCOMPARE(cfg.bandwidthUp, 10);
    QCOMPARE(cfg.bandwidthDown, 20);
    QCOMPARE(cfg.netflowUp, 50);
    QCOMPARE(cfg.netflowDown, 60);
    QCOMPARE(cfg.storageGB, 12);
    QCOMPARE(cfg.storagePath, (repo / "data").string());
}

void TestEngineParts::storeNeverGoesBeyondCapacity() {
    const fs::path path = fs::path(_dir.path().toStdString()) / "store-cap";
    ContentStore store;
    // The store is opened with a capacity of 1000 bytes.
    QVERIFY(store.open(path, 1000).ok());
    // A reservation counts against the capacity before any bytes exist.
    QVERIFY(store.reserve(600));
    QVERIFY(!store.reserve(500)); // 600 + 500 > 1000
    writeText(store.partPath("a1"), std::string(600, 'x'));
    QVERIFY(store.commit("a1", 600).ok());
    QCOMPARE(store.used(), quint64(600));
    // 600 + 400 = 1000, so reaching the capacity exactly is allowed.
    QVERIFY(store.reserve(400));
    // A write that turned out larger than reserved is not kept.
    writeText(store.partPath("b2"), std::string(450, 'y'));
    // 450 bytes on disk against 400 reserved: the commit fails, the part file is deleted, and both
    // the used count and the id list stay as they were.
    QVERIFY(!store.commit("b2", 400).ok());
    QVERIFY(!fs::exists(store.partPath("b2")));
    QCOMPARE(store.used(), quint64(600));
    QCOMPARE(store.ids(), std::vector<std::string>{"a1"});
}

void TestEngineParts::storeCountsWhatIsThereAndDropsPartials() {
    const fs::path path = fs::path(_dir.path().toStdString()) / "store-open";
    // Files placed as an earlier run would have left them in the store's folder.
    fs::create_directories(path / ContentStore::folderName);
    writeText(path / ContentStore::folderName / "moved1", std::string(100, 'a'));
    writeText(path / ContentStore::folderName / "moved2", std::string(50, 'b'));
    // A ".part" file is an unfinished write. open deletes it and leaves it out of the count, so
    // used is 100 + 50 = 150, not 220.
    writeText(path / ContentStore::folderName / "half.part", std::string(70, 'c'));
    // A file outside the store's folder must be left alone.
    writeText(path / "member-notes.txt", "not ours");
    ContentStore store;
    QVERIFY(store.open(path, 1000).ok());
    QCOMPARE(store.used(), quint64(150));
    QVERIFY(store.has("moved1") && store.has("moved2"));
    QVERIFY(!fs::exists(path / ContentStore::folderName / "half.part"));
    QVERIFY(fs::exists(path / "member-notes.txt"));
}

void TestEngineParts::storeReleasesOldestFirst() {
    const fs::path path = fs::path(_dir.path().toStdString()) / "store-release";
    ContentStore store;
    QVERIFY(store.open(path, 1000).ok());
    // Three 100-byte entries are committed in this order, which is the age order that removal
    // follows.
    for (const char *cid : {"first", "second", "third"}) {
        QVERIFY(store.reserve(100));
        writeText(store.partPath(cid), std::string(100, 'z'));
        QVERIFY(store.commit(cid, 100).ok());
    }
    std::atomic<bool> cancelled{false};
    // Whole entries go, oldest first, until at least 150 bytes are freed: "first" gives 100, which
    // is too few, and "second" brings it to 200. The return value is what was freed, not what was
    // asked for. The cancel flag stays false throughout.
    QCOMPARE(store.removeUpTo(150, std::chrono::milliseconds(0), cancelled), quint64(200));
    QCOMPARE(store.ids(), std::vector<std::string>{"third"});
    QVERIFY(!fs::exists(store.pathOf("first")));
    // Asking for more than is held frees all of it.
    QCOMPARE(store.removeUpTo(10000, std::chrono::milliseconds(0), cancelled), quint64(100));
    QCOMPARE(store.used(), quint64(0));
}

void TestEngineParts::storeRefusesUnsafeIds_data() {
    QTest::addColumn<QString>("cid");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "hv0123abcdef" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("hidden") << ".config" << false;
    // 200 characters is over the length an id may have.
    QTest::newRow("too long") << QString(200, 'a') << false;
}

void TestEngineParts::storeRefusesUnsafeIds() {
    QFETCH(QString, cid);
    QFETCH(bool, valid);
    // validId is static, so no store has to be opened to check an id.
    QCOMPARE(ContentStore::validId(cid.toStdString()), valid);
}

void TestEngineParts::volumeMeterStopsAtCap() {
    VolumeMeter meter;
    // 1 << 20 is 1 048 576 bytes, taken before any cap is set.
    QVERIFY(meter.take(1 << 20)); // no cap
    // Resetting the count before the cap is set keeps the earlier 1 MiB from counting against the
    // 1000.
    meter.setUsed(0);
    meter.setCap(1000);
    QVERIFY(meter.take(600));
    // A refused take adds nothing: used stays at 600, not 1000.
    QVERIFY(!meter.take(500));
    QCOMPARE(meter.used(), quint64(600));
    QCOMPARE(meter.remaining(), quint64(400));
    // Taking exactly what remains is allowed and leaves 0.
    QVERIFY(meter.take(400));
    QCOMPARE(meter.remaining(), quint64(0));
}

void TestEngineParts::rateLimiterNeverExceedsRate() {
    // However fast the machine, the bytes cannot pass faster than the rate (plus the
    // limiter's short burst): 768 KiB at 512 KiB/s need at least 1.5 s minus 20 ms.
    RateLimiter limiter;
    // 512 * 1024 = 524 288 bytes per second.
    limiter.setRate(512 * 1024);
    QElapsedTimer timer;
    timer.start();
    // 48 × 16 KiB = 786 432 bytes, which is 1.5 s at this rate; the check accepts 1 450 ms or
    // more.
    for (int i = 0; i < 48; ++i)
        QVERIFY(limiter.acquire(16 * 1024));
    QVERIFY2(timer.elapsed() >= 1450, qPrintable(QString::number(timer.elapsed())));
    // A cancelled wait returns at once with false.
    std::atomic<bool> cancelled{true};
    // With the flag already set, 10 MiB would otherwise wait 10 485 760 / 524 288 = 20 s. A false
    // return here shows the flag is read before any waiting.
    QVERIFY(!limiter.acquire(10 * 1024 * 1024, &cancelled));
}

void TestEngineParts::logTimestampIsIso8601WithOffset() {
    const QString ts = QString::fromStdString(EdgeLog::timestamp());
    // The pattern demands exactly three fraction digits and a numeric offset, so a "Z" suffix or a
    // missing offset fails.
    static const QRegularExpression iso(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2}$)");
    QVERIFY2(iso.match(ts).hasMatch(), qPrintable(ts));
    // Qt must also accept it as a real date and time, which the pattern alone does not check
    // (month 13 would match it).
    QVERIFY(QDateTime::fromString(ts, Qt::ISODateWithMs).isValid());
}

namespace {

// The repository and the log go inside the given folder, so each test's lock and files are its
// own.
DaemonParams paramsFor(const QString &dir) {
    // Nothing listens on the access point: the node runs without being online.
    return DaemonParams{QDir(dir).filePath("repo").toStdString(),
                        QDir(dir).filePath("edge.log").toStdString(), "http://127.0.0.1:1/ap/nowhere"};
}

// For example, nested(3) gives "[[[1]]]".
std::string nested(int depth, const std::string &inner = "1") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

// For example, replyWithData("[1]") gives {"code":0,"data":[1]}.
std::string replyWithData(const std::string &data) {
    return R"({"code":0,"data":)" + data + "}";
}

} // namespace

void TestEngineParts::twoNodesNeverShareARepository() {
    QTemporaryDir dir;
    const DaemonParams params = paramsFor(dir.path());
    // Both engines live in this one process, so the refusal cannot depend on a second process.
    Daemon first;
    Daemon second;
    QCOMPARE(first.start(params).code, Ok);
    // A second engine on the same repository is refused with its own code and says why,
    // and the running node goes on.
    const Outcome refused = second.start(params);
    QCOMPARE(refused.code, RepoInUse);
    QVERIFY2(refused.msg.find("in use by another running node") != std::string::npos, refused.msg.c_str());
    QVERIFY(!second.state().running);
    QVERIFY(first.state().running);
    // A restart keeps the repository its own.
    QCOMPARE(first.restart().code, Ok);
    QCOMPARE(second.start(params).code, RepoInUse);
    // Once the first node stops, the repository is free.
    QCOMPARE(first.stop().code, Ok);
    QCOMPARE(second.start(params).code, Ok);
    // The roles swap: the first node is now the one refused.
    QCOMPARE(first.start(params).code, RepoInUse);
    // Stopping here frees the repository before the QTemporaryDir holding it is removed.
    QCOMPARE(second.stop().code, Ok);
}

void TestEngineParts::lockOfAKilledProcessDoesNotBlock() {
    QTemporaryDir dir;
    const DaemonParams params = paramsFor(dir.path());
    // The folder must exist before the child can create the lock file in it.
    QVERIFY(QDir().mkpath(QString::fromStdString(params.repoPath)));
    const std::string lockPath = (fs::path(params.repoPath) / RepoLock::fileName).string();
    // The pipe makes the parent wait until the child reports on the lock, so the Daemon's attempt
    // always comes second.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Another process holding the repository, as a running engine does.
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. ok is 1 only when
        // both the open and the lock succeeded.
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        // The child never returns into the test code; it sleeps until it is killed.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    // Blocks until the child's single byte arrives.
    QCOMPARE(::read(ready[0], &ok, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(ok, char(1));

    Daemon daemon;
    QCOMPARE(daemon.start(params).code, RepoInUse);
    // Killed without a chance to clean up: its lock file stays, its lock does not.
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaping the child makes sure it is gone before the retry below.
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The file outliving its holder shows that the start below cannot rely on the file being
    // absent.
    QVERIFY(QFile::exists(QString::fromStdString(lockPath)));
    QCOMPARE(daemon.start(params).code, Ok);
    QCOMPARE(daemon.stop().code, Ok);
}

void TestEngineParts::replyBoundsDecideWhatIsKept_data() {
    QTest::addColumn<std::string>("body");
    QTest::addColumn<bool>("kept");
    // The reply itself is one level; its data may nest 1 023 more.
    QTest::newRow("data 1 023 deep") << replyWithData(nested(1023)) << true;
    QTest::newRow("data 1 024 deep") << replyWithData(nested(1024)) << false;
    QTest::newRow("data 100 000 deep") << replyWithData(nested(100000)) << false;
    // Each {"a": opens one level, so objects count toward the depth just as arrays do.
    QTest::newRow("objects 100 000 deep") << replyWithData([] {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += R"({"a":)";
        return text + "1" + std::string(100000, '}');
    }()) << false;
    QTest::newRow("brackets inside texts do not count")
        << replyWithData(R"({"t":")" + std::string(5000, '[') + R"(\"[{"})") << true;
    // The bound on the number of values lies between 100 000, which is kept, and 1 000 000, which
    // is refused.
    QTest::newRow("a million values") << replyWithData("[" + [] {
        std::string text = "1";
        for (int i = 1; i < 1000000; ++i)
            text += ",1";
        return text;
    }() + "]") << false;
    QTest::newRow("a hundred thousand values") << replyWithData("[" + [] {
        std::string text = "1";
        for (int i = 1; i < 100000; ++i)
            text += ",1";
        return text;
    }() + "]") << true;
}

void TestEngineParts::replyBoundsDecideWhatIsKept() {
    QFETCH(std::string, body);
    QFETCH(bool, kept);
    // Status 200 leaves only the body to decide the result.
    const ApiResult result = toApiResult(HttpResult{200, body, {}, 0});
    QCOMPARE(result.ok, kept);
    if (kept) {
        // What is kept can be copied, compared and written back like any value.
        const nlohmann::json copy = result.data;
        QVERIFY(copy == result.data);
        QVERIFY(!copy.dump().empty());
    } else {
        // A refused reply must say why.
        QVERIFY(!result.msg.empty());
    }
}

void TestEngineParts::replyNumbersOutOfRangeAreNotTaken_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint64>("value");
    QTest::newRow("small") << std::string("42") << true << qint64(42);
    QTest::newRow("negative") << std::string("-7") << true << qint64(-7);
    QTest::newRow("largest") << std::string("9223372036854775807") << true
                             << std::numeric_limits<qint64>::max();
    // 2^64 − 1 is parsed as unsigned and is above the int64 maximum, so it is not taken.
    QTest::newRow("unsigned past the largest") << std::string("18446744073709551615") << false << qint64(0);
    // Floats beyond the int64 range are not taken.
    QTest::newRow("1e300") << std::string("1e300") << false << qint64(0);
    QTest::newRow("-1e300") << std::string("-1e300") << false << qint64(0);
    // A float with no fraction is taken as its whole value.
    QTest::newRow("whole float") << std::string("3.0") << true << qint64(3);
    QTest::newRow("fraction") << std::string("2.5") << false << qint64(0);
    // A number inside a string is not a number.
    QTest::newRow("text") << std::string("\"5\"") << false << qint64(0);
}

void TestEngineParts::replyNumbersOutOfRangeAreNotTaken() {
    QFETCH(std::string, text);
    QFETCH(bool, taken);
    QFETCH(qint64, value);
    const auto number = wholeNumber<std::int64_t>(nlohmann::json::parse(text));
    QCOMPARE(number.has_value(), taken);
    if (taken)
        QCOMPARE(qint64(*number), value);
    // Narrower types take only what fits them.
    const auto narrow = wholeNumber<int>(nlohmann::json::parse(text));
    // For example, "largest" is taken as int64 but not as int, while "-7" is taken by both.
    QCOMPARE(narrow.has_value(), taken && value >= INT_MIN && value <= INT_MAX);
}

QTEST_GUILESS_MAIN(TestEngineParts)
#include "tst_engine_parts.moc"
