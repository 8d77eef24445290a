// The node configuration: parsing and rendering in document order, the merge of the node's
// own file over the default asset, storage-path resolution, the token, failed loads, and the
// copy of the asset made in place of a link planted where it belongs.
#include "ScriptedEngine.h"
#include "bridge/BridgeError.h"
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/DaemonCfgs.h"
#include "ffi/IsolateCallAgent.h"
#include "ffi/NativeL2.h"

#include "RunTask.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

// Each private slot is a test case that QtTest runs in declaration order. initTestCase runs once
// before all of them, init runs before each one, and every name ending in _data fills the table of
// rows that the slot of the same name without the suffix runs once per row.
class TestDaemonCfgs : public QObject {
    Q_OBJECT

private slots:
    // Points HALVO_ASSETS_DIR at the temporary directory, so every load in this file reads its
    // default asset from there and not from an installed one.
    void initTestCase();
    // Gives each case the same start: the default asset is in place, there is no node file, and
    // nothing is at the copy's path.
    void init();
    // Unsets the variable so that nothing that runs after the cases keeps reading assets from a
    // directory that is about to be removed.
    void cleanupTestCase() { qunsetenv("HALVO_ASSETS_DIR"); }

    void parseKeepsDocumentOrderAndRendersBack();
    void renderedTextReadsBackTheSame_data();
    void renderedTextReadsBackTheSame();
    void toStringMasksTheToken();
    void accessorsReadAndWriteTheirKeys();
    void accessorsFailOnMissingOrMistypedValues();
    void storagePath_data();
    void storagePath();
    void token_data();
    void token();
    void tokenWithoutNodeIdIsDecodedAgain();

    void loadWithoutNodeFileEqualsTheAsset();
    void loadMergesTheNodeFile();
    void copyReplacesALinkInItsPlace_data();
    void copyReplacesALinkInItsPlace();
    void damagedNodeFileIsKeptAsideAndRebuilt_data();
    void damagedNodeFileIsKeptAsideAndRebuilt();
    void failedLoadsLeaveTheEmptyConfiguration_data();
    void failedLoadsLeaveTheEmptyConfiguration();

private:
    // Writes the text to configs/config.toml under the temporary assets directory, which is where
    // the load is expected to find the default asset.
    void useAsset(const QByteArray &text);
    // Holds the assets for the whole run; QTemporaryDir deletes the directory when the test object
    // is destroyed.
    QTemporaryDir _assets;
};

namespace {

// Has seven sections in the order Network, Bandwidth, Netflow, Storage, Memory, CPU, Basic, and
// the merge tests expect that order back. Path is relative, so it resolves against the base the
// configuration is given. Token is empty, so id() returns an empty text instead of failing.
const char *defaultsToml = R"([Network]
WebServerURL = "http://127.0.0.1:1/web"
LocatorURL = "http://127.0.0.1:1/locator"
NodeInfoURL = "http://127.0.0.1:1/node/"
APIURL = "http://127.0.0.1:1/api"

[Bandwidth]
BandwidthUp = 0
BandwidthDown = 0

[Netflow]
NetflowUp = 0
NetflowDown = 0

[Storage]
Path = "./store"
StorageGB = 64

[Memory]
MemoryGB = 1

[CPU]
Cores = 2

[Basic]
Token = ""
)";

// A file that is missing or cannot be opened reads as an empty array, so comparisons against
// expected bytes still run and simply fail.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because the node's home and the asset folders may not exist
// yet. A failing QVERIFY here returns only from this helper, not from the calling case.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The node's own file, config.toml in DaemonBridge::edgeHomeDir(). It is separate from the copy of
// the asset at DaemonBridge::halvoL2ConfigPath().
QString nodeConfigPath() {
    return QDir(DaemonBridge::edgeHomeDir()).filePath(QStringLiteral("config.toml"));
}

// Returns the keys in the order entries() yields them, which the order checks rely on. A section
// that is absent gives an empty list instead of a null access.
QStringList keysOf(const KvMap &map, const std::string &section) {
    QStringList keys;
    if (const TomlSection *s = map.section(section))
        for (const auto &entry : s->entries())
            keys << QString::fromStdString(entry.first);
    return keys;
}

// Section names in the map's stored order, used to check that loading and merging keep the asset's
// order.
QStringList sectionsOf(const KvMap &map) {
    QStringList names;
    for (const auto &s : map.sections())
        names << QString::fromStdString(s.first);
    return names;
}

// Base64 output is plain ASCII, so reading it as Latin-1 loses nothing. Callers pass raw JSON
// bytes, including bytes that are not valid UTF-8.
QString encodeToken(const QByteArray &json) {
    return QString::fromLatin1(json.toBase64());
}

} // namespace

void TestDaemonCfgs::initTestCase() {
    QVERIFY(_assets.isValid());
    qputenv("HALVO_ASSETS_DIR", _assets.path().toUtf8());
}

void TestDaemonCfgs::init() {
    useAsset(defaultsToml);
    QFile::remove(nodeConfigPath());
    QFile::remove(DaemonBridge::halvoL2ConfigPath()); // a link a case planted there
}

void TestDaemonCfgs::useAsset(const QByteArray &text) {
    writeFile(_assets.filePath(QStringLiteral("configs/config.toml")), text);
}

void TestDaemonCfgs::parseKeepsDocumentOrderAndRendersBack() {
    // The document mixes a top-level value, escapes, several value types, an inline table, a
    // quoted key and a dotted sub-table, so one round trip covers each of these.
    const char *doc = R"(top = 1
[Zeta]
b = "quote \" and back\\slash and 节点"
a = 42
c = 1.5
flag = true
list = [1, 2, 3]
day = 2024-05-07
when = 1979-05-27T07:32:00Z
inner = { y = 2, x = "z" }
"with space" = "v"

[Alpha]
only = -7

[Zeta.sub]
deep = 3
)";
    // Any syntax error would throw BridgeError here and end the case before any comparison.
    const KvMap map = KvMap::parse(doc);
    // Top-level values are not sections; sections and keys keep the document's order.
    QCOMPARE(sectionsOf(map), (QStringList{"Zeta", "Alpha"}));
    // The dotted header [Zeta.sub] does not become a section of its own: it shows up as a last key
    // "sub" of Zeta, after every key written directly under [Zeta].
    QCOMPARE(keysOf(map, "Zeta"),
             (QStringList{"b", "a", "c", "flag", "list", "day", "when", "inner", "with space", "sub"}));

    // Rendering is checked for stability. The rendered text, parsed again and rendered again, must
    // come out identical, so a second save never rewrites the file differently.
    const std::string rendered = map.toToml();
    const KvMap again = KvMap::parse(rendered);
    QCOMPARE(again.toToml(), rendered);
    QCOMPARE(sectionsOf(again), sectionsOf(map));
    QCOMPARE(keysOf(again, "Zeta"), keysOf(map, "Zeta"));
    const TomlSection &zeta = *again.section("Zeta");
    QVERIFY(zeta.find("a")->is_integer());
    QVERIFY(zeta.find("c")->is_floating_point());
    QVERIFY(zeta.find("flag")->is_boolean());
    QVERIFY(zeta.find("list")->is_array());
    QVERIFY(zeta.find("day")->is_date());
    QVERIFY(zeta.find("when")->is_date_time());
    QVERIFY(zeta.find("inner")->is_table());
    // find() yields a pointer to the node and as_integer() a pointer to the value, so two
    // dereferences reach the integer itself.
    QCOMPARE(**zeta.find("sub")->as_table()->get("deep")->as_integer(), 3);
    QCOMPARE(QString::fromStdString(**zeta.find("b")->as_string()),
             QStringLiteral("quote \" and back\\slash and 节点"));
    // The rendered text starts with the first section, so the top-level "top = 1" is not written
    // back.
    QVERIFY(QString::fromStdString(rendered).startsWith(QStringLiteral("[Zeta]\nb = ")));

    // An unclosed section header is reported as BridgeError and not as the TOML library's own
    // exception type.
    QVERIFY_THROWS_EXCEPTION(BridgeError, KvMap::parse("[broken\nx = 1"));
}

void TestDaemonCfgs::renderedTextReadsBackTheSame_data() {
    QTest::addColumn<QByteArray>("doc");
    // Keys and texts are written with TOML's escapes in the documents, so the tests hold no
    // raw control characters.
    QTest::newRow("tab in a key of a nested table") << QByteArray(R"([S]
n = { "a\tb" = 1 }
)");
    QTest::newRow("tab in a key of a sub-table") << QByteArray("[S.sub]\n\"x\\ty\" = \"v\"\n");
    QTest::newRow("tab in a key and a text") << QByteArray(R"([S]
"k\tk" = "v\tv"
)");
    QTest::newRow("tab in a section name") << QByteArray(R"(["S\tT"]
k = 1
)");
    QTest::newRow("newline, quote, backslash in nested keys") << QByteArray(R"([S]
n = { "l\nm" = { "q\"\\" = [ { "\u0001" = "\u007f" } ] } }
)");
    QTest::newRow("empty and unicode keys") << QByteArray(R"([S]
"" = 1
"节点" = { "ключ" = "é\t" }
)");
}

// Compares the two parses as toml::table values, so the check is about meaning and not spelling.
// Any valid escaping the renderer picks for these keys passes.
void TestDaemonCfgs::renderedTextReadsBackTheSame() {
    QFETCH(QByteArray, doc);
    // The input is parsed directly by the TOML library as the reference, independent of KvMap.
    const toml::table original = toml::parse(doc.toStdString());
    const std::string rendered = KvMap::parse(doc.toStdString()).toToml();
    toml::table back;
    // The parse is caught here so that a rendering which is not TOML fails the row with the
    // library's description and the rendered text, instead of an exception leaving the test.
    try {
        back = toml::parse(rendered);
    } catch (const toml::parse_error &error) {
        QFAIL(qPrintable(
            QStringLiteral("not TOML: %1\n%2")
                .arg(QString::fromUtf8(error.description().data(), qsizetype(error.description().size())),
                     QString::fromStdString(rendered))));
    }
    // On a mismatch the rendered text is printed as the failure message.
    QVERIFY2(back == original, rendered.c_str());
}

void TestDaemonCfgs::toStringMasksTheToken() {
    // Written as a raw TOML literal with StorageGB before Path, so the expected text can show that
    // toString follows document order.
    DaemonCfgs cfgs(KvMap::parse(R"([Basic]
Token = "c2VjcmV0"
[Storage]
StorageGB = 5
Path = "/data"
)"));
    const QString text = cfgs.toString();
    // Text values print without quotes and the Token value prints as ***. _id and _areaID print
    // empty because neither construction nor toString decodes the token.
    QCOMPARE(text,
             QStringLiteral("DaemonCfgs{kvMap: {Basic: {Token: ***}, Storage: {StorageGB: 5, Path: /data}}, "
                            "_version: v1.0.0, _id: , _areaID: , _saveLog: false}"));
    // A default-constructed configuration prints an empty map but keeps the same version and flag
    // fields.
    QCOMPARE(DaemonCfgs().toString(),
             QStringLiteral("DaemonCfgs{kvMap: {}, _version: v1.0.0, _id: , _areaID: , _saveLog: false}"));
}

void TestDaemonCfgs::accessorsReadAndWriteTheirKeys() {
    // "/base" is the base that relative storage paths resolve against. The setter below replaces
    // Path with an absolute, non-ASCII one that must read back unchanged.
    DaemonCfgs cfgs(KvMap::parse(defaultsToml), QStringLiteral("/base"));
    QCOMPARE(cfgs.webServerURL(), QStringLiteral("http://127.0.0.1:1/web"));
    QCOMPARE(cfgs.locatorURL(), QStringLiteral("http://127.0.0.1:1/locator"));
    QCOMPARE(cfgs.nodeInfoURL(), QStringLiteral("http://127.0.0.1:1/node/"));
    QCOMPARE(cfgs.storageGb(), 64);
    QCOMPARE(cfgs.token(), QString());
    cfgs.setLocatorURL(QStringLiteral("http://127.0.0.1:2/l"));
    cfgs.setStoragePath(QStringLiteral("/mnt/节点"));
    cfgs.setStorageGb(128);
    cfgs.setBandwidthUp(10);
    cfgs.setBandwidthDown(20);
    cfgs.setNetflowUp(30);
    cfgs.setNetflowDown(40);
    QCOMPARE(cfgs.locatorURL(), QStringLiteral("http://127.0.0.1:2/l"));
    QCOMPARE(cfgs.storagePath(), QStringLiteral("/mnt/节点"));
    QCOMPARE(cfgs.storageGb(), 128);
    QCOMPARE(cfgs.bandwidthUp(), 10);
    QCOMPARE(cfgs.bandwidthDown(), 20);
    QCOMPARE(cfgs.netflowUp(), 30);
    QCOMPARE(cfgs.netflowDown(), 40);
    // Setters keep each key in its place.
    QCOMPARE(keysOf(cfgs.kvMap, "Storage"), (QStringList{"Path", "StorageGB"}));
}

// With no sections at all, getters throw, and so does a setter, so a setter does not create a
// missing section or key.
void TestDaemonCfgs::accessorsFailOnMissingOrMistypedValues() {
    DaemonCfgs empty;
    QVERIFY_THROWS_EXCEPTION(BridgeError, empty.storageGb());
    QVERIFY_THROWS_EXCEPTION(BridgeError, empty.id());
    QVERIFY_THROWS_EXCEPTION(BridgeError, empty.setStorageGb(1));
    // StorageGB is a string and LocatorURL an integer. Reading either throws instead of
    // converting. WebServerURL is missing from a Network section that does exist, and that throws
    // too.
    DaemonCfgs mistyped(KvMap::parse("[Storage]\nStorageGB = \"64\"\n[Network]\nLocatorURL = 3\n"));
    QVERIFY_THROWS_EXCEPTION(BridgeError, mistyped.storageGb());
    QVERIFY_THROWS_EXCEPTION(BridgeError, mistyped.locatorURL());
    QVERIFY_THROWS_EXCEPTION(BridgeError, mistyped.webServerURL());
}

// Only a leading "./" is joined to the base, with the native separator placed between them.
// Backslash forms, "../" and a lone "." come back exactly as written.
void TestDaemonCfgs::storagePath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("relative") << "./store"
                              << QStringLiteral("/base") + QDir::separator() + QStringLiteral("store");
    QTest::newRow("relative, nested")
        << "./a/b" << QStringLiteral("/base") + QDir::separator() + QStringLiteral("a/b");
    QTest::newRow("absolute") << "/srv/halvo"
                              << "/srv/halvo";
    QTest::newRow("dot backslash") << ".\\store"
                                   << ".\\store";
    QTest::newRow("parent") << "../store"
                            << "../store";
    QTest::newRow("dot alone") << "."
                               << ".";
}

void TestDaemonCfgs::storagePath() {
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    // Built by hand with only a Storage section, so the resolution is tested without any other key
    // being present.
    KvMap map;
    map.addSection("Storage").set("Path", toml::value<std::string>(path.toStdString()));
    // The constructor resolves the path against "/base" and stores the result back into kvMap; the
    // check below depends on that write-back.
    const DaemonCfgs cfgs(map, QStringLiteral("/base"));
    QCOMPARE(cfgs.storagePath(), resolved);
    // The resolved path is what the next "mergeConfig" sends.
    QVERIFY(QString::fromStdString(cfgs.kvMap.toToml())
                .contains(QString::fromStdString(
                    KvMap::renderValue(toml::value<std::string>(resolved.toStdString())))));
}

void TestDaemonCfgs::token_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("fails");
    // An empty token is not an error: both ids are empty.
    QTest::newRow("empty") << QString() << QString() << QString() << false;
    QTest::newRow("both ids") << encodeToken(R"({"node_id":"e_77","area_id":"Asia-China"})") << "e_77"
                              << "Asia-China" << false;
    QTest::newRow("non-ASCII ids") << encodeToken(
                                          QStringLiteral(R"({"node_id":"节点","area_id":"区"})").toUtf8())
                                   << "节点"
                                   << "区" << false;
    // A token without node_id still yields its area, with an empty node id and no exception.
    QTest::newRow("no node id") << encodeToken(R"({"area_id":"a"})") << QString() << "a" << false;
    QTest::newRow("not Base64") << "not*base64" << QString() << QString() << true;
    // The decoded bytes are not valid UTF-8, which counts as a failure and not as text with
    // replacement characters.
    QTest::newRow("not UTF-8") << encodeToken("\xff\xfe{}") << QString() << QString() << true;
    QTest::newRow("not a JSON object") << encodeToken("[1,2]") << QString() << QString() << true;
    QTest::newRow("not JSON") << encodeToken("node_id") << QString() << QString() << true;
    // node_id must be a JSON string; a number makes id() throw.
    QTest::newRow("node id not a text") << encodeToken(R"({"node_id":5})") << QString() << QString() << true;
}

void TestDaemonCfgs::token() {
    QFETCH(QString, token);
    QFETCH(QString, id);
    QFETCH(QString, area);
    QFETCH(bool, fails);
    KvMap map;
    map.addSection("Basic").set("Token", toml::value<std::string>(token.toStdString()));
    DaemonCfgs cfgs(map);
    // id() is the call that decodes and throws, so failing rows stop after it and never reach
    // areaID().
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(BridgeError, cfgs.id());
        return;
    }
    QCOMPARE(cfgs.id(), id);
    QCOMPARE(cfgs.areaID(), area);
}

// An empty id is not remembered. Each call decodes the current token again until a node id turns
// up, and only then is the id fixed.
void TestDaemonCfgs::tokenWithoutNodeIdIsDecodedAgain() {
    KvMap map;
    map.addSection("Basic").set("Token",
                                toml::value<std::string>(encodeToken(R"({"area_id":"a"})").toStdString()));
    DaemonCfgs cfgs(map);
    QCOMPARE(cfgs.id(), QString());
    cfgs.kvMap.section("Basic")->set(
        "Token", toml::value<std::string>(encodeToken(R"({"node_id":"n1"})").toStdString()));
    QCOMPARE(cfgs.id(), QStringLiteral("n1"));
    // Once found, the id is kept for the life of the object.
    cfgs.kvMap.section("Basic")->set(
        "Token", toml::value<std::string>(encodeToken(R"({"node_id":"n2"})").toStdString()));
    QCOMPARE(cfgs.id(), QStringLiteral("n1"));
    // The area is empty and not "a", because the decode that found n1 took its area from that
    // token, which has none, and the later token with n2 is never decoded.
    QCOMPARE(cfgs.areaID(), QString());
}

void TestDaemonCfgs::loadWithoutNodeFileEqualsTheAsset() {
    ScriptedEngine engine;
    // The agent is given the scripted engine's path, so every engine call in this case goes to the
    // script and not to a real node.
    IsolateCallAgent agent(ScriptedEngine::path());
    NativeL2 native(&agent);
    DaemonBridge bridge(native);
    QFile::remove(DaemonBridge::halvoL2ConfigPath());
    runTask(bridge.loadDaemonConfig());

    // The copy in the app data directory is the asset, byte for byte.
    QCOMPARE(DaemonBridge::halvoL2ConfigPath(), QDir(BridgeMgr::appDocPath()).filePath("config.toml"));
    QCOMPARE(readAll(DaemonBridge::halvoL2ConfigPath()), QByteArray(defaultsToml));
    // The expected configuration uses BridgeMgr::appStorageDocPath() as its base, so the relative
    // asset path resolves the way the load does it.
    DaemonCfgs expected(KvMap::parse(defaultsToml), BridgeMgr::appStorageDocPath());
    QCOMPARE(bridge.cfgs().kvMap.toToml(), expected.kvMap.toToml());
    QCOMPARE(bridge.cfgs().storagePath(),
             BridgeMgr::appStorageDocPath() + QDir::separator() + QStringLiteral("store"));
    // The asset's Token is empty, so the node id is empty and no error is raised.
    QCOMPARE(bridge.cfgs().id(), QString());
}

void TestDaemonCfgs::copyReplacesALinkInItsPlace_data() {
    QTest::addColumn<bool>("dangling"); // the link names a file that does not exist yet
    QTest::newRow("link to a file") << false;
    QTest::newRow("dangling link") << true;
}

void TestDaemonCfgs::copyReplacesALinkInItsPlace() {
    QFETCH(bool, dangling);
    // A link planted where the copy of the default configuration belongs, to a file elsewhere.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    if (!dangling)
        writeFile(target, "precious\n");
    const QString copy = DaemonBridge::halvoL2ConfigPath();
    QDir().mkpath(QFileInfo(copy).absolutePath());
    // QFile::link does not overwrite an existing entry, so anything already at the copy's path is
    // removed before the link is planted.
    QFile::remove(copy);
    QVERIFY(QFile::link(target, copy));

    ScriptedEngine engine;
    IsolateCallAgent agent(ScriptedEngine::path());
    NativeL2 native(&agent);
    DaemonBridge bridge(native);
    runTask(bridge.loadDaemonConfig());

    // The copy is a file of its own in place of the link; the link's target is untouched.
    QVERIFY(!QFileInfo(copy).isSymLink());
    QCOMPARE(readAll(copy), QByteArray(defaultsToml));
    // In the dangling row the target must still not exist afterwards, which shows the asset was
    // not written through the link.
    QCOMPARE(QFileInfo::exists(target), !dangling);
    if (!dangling)
        QCOMPARE(readAll(target), QByteArray("precious\n"));
    // The locator is the asset's, so the configuration was loaded from the fresh copy.
    QCOMPARE(bridge.cfgs().locatorURL(), QStringLiteral("http://127.0.0.1:1/locator"));
}

void TestDaemonCfgs::loadMergesTheNodeFile() {
    // The node file changes a default key's type, adds a key of its own and a section the asset
    // lacks, overrides the locator and supplies a token, so one load covers each merge rule.
    const QByteArray user = R"([Storage]
Custom = "kept"
StorageGB = "big"
[Extra]
Foo = 1
[Network]
LocatorURL = "http://127.0.0.1:3/chosen"
[Basic]
Token = "eyJub2RlX2lkIjoibjEiLCJhcmVhX2lkIjoiYTEifQ=="
)";
    writeFile(nodeConfigPath(), user);

    ScriptedEngine engine;
    // writeDaemonCfgs below sends "mergeConfig", so the script answers it with success.
    engine.setDefault("mergeConfig", ScriptedEngine::ok());
    IsolateCallAgent agent(ScriptedEngine::path());
    NativeL2 native(&agent);
    DaemonBridge bridge(native);
    runTask(bridge.loadDaemonConfig());

    DaemonCfgs &cfgs = bridge.cfgs();
    // The sections and their order come from the asset. The node file's own order and its Extra
    // section are ignored.
    QCOMPARE(sectionsOf(cfgs.kvMap),
             (QStringList{"Network", "Bandwidth", "Netflow", "Storage", "Memory", "CPU", "Basic"}));
    // Default keys keep their place and take the node's value, whatever its type; a key of the
    // node's own is appended.
    QCOMPARE(keysOf(cfgs.kvMap, "Storage"), (QStringList{"Path", "StorageGB", "Custom"}));
    QVERIFY(cfgs.kvMap.section("Storage")->find("StorageGB")->is_string());
    // The string from the node file replaced the integer, so reading StorageGB now throws.
    QVERIFY_THROWS_EXCEPTION(BridgeError, cfgs.storageGb());
    QCOMPARE(cfgs.locatorURL(), QStringLiteral("http://127.0.0.1:3/chosen"));
    // A key the node file does not name keeps the asset's value.
    QCOMPARE(cfgs.webServerURL(), QStringLiteral("http://127.0.0.1:1/web"));
    // These ids come from the Token in the node file above.
    QCOMPARE(cfgs.id(), QStringLiteral("n1"));
    QCOMPARE(cfgs.areaID(), QStringLiteral("a1"));
    // The copy in the app data directory stays the asset.
    QCOMPARE(readAll(DaemonBridge::halvoL2ConfigPath()), QByteArray(defaultsToml));

    // The section outside the seven is gone, also from the next "mergeConfig".
    QVERIFY(runTask(bridge.writeDaemonCfgs()).ok());
    // The engine request is decoded twice: its JSON carries JSONParams as a string, and that
    // string is another JSON document whose "config" field holds the TOML text.
    const QJsonObject params = QJsonDocument::fromJson(QJsonDocument::fromJson(engine.lastRequest().toUtf8())
                                                           .object()
                                                           .value("JSONParams")
                                                           .toString()
                                                           .toUtf8())
                                   .object();
    const QString sent = params.value("config").toString();
    QVERIFY(!sent.contains(QStringLiteral("Extra")));
    QVERIFY(!sent.contains(QStringLiteral("Foo")));
    QVERIFY(sent.contains(QStringLiteral("Custom = \"kept\"")));
    // The sent text parses again with the merged key order, so the engine receives the same layout
    // the bridge holds.
    const KvMap back = KvMap::parse(sent.toStdString());
    QCOMPARE(keysOf(back, "Storage"), (QStringList{"Path", "StorageGB", "Custom"}));
}

void TestDaemonCfgs::damagedNodeFileIsKeptAsideAndRebuilt_data() {
    // The node id and area used by every row that contains a token, encoded the same way each
    // time.
    const QByteArray token = encodeToken(R"({"node_id":"n1","area_id":"a1"})").toUtf8();
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("id");       // the node id the rebuilt configuration holds
    QTest::addColumn<QString>("locator");  // its access point
    QTest::addColumn<qint64>("storageGb"); // its storage size
    // A sound file that the rows cut or corrupt. Each of its values differs from the asset's, so
    // the expected columns show which ones survive.
    const QByteArray whole =
        "[Network]\nLocatorURL = \"http://127.0.0.1:3/chosen\"\n[Storage]\nStorageGB = 80\n"
        "[Basic]\nToken = \"" +
        token + "\"\n[CPU]\nCores = 8\n";
    // Cutting at indexOf("Cores") + 3 leaves a broken last line "Cor". Everything before it
    // survives: id n1, the chosen locator and 80.
    QTest::newRow("truncated") << whole.left(whole.indexOf("Cores") + 3) << "n1"
                               << "http://127.0.0.1:3/chosen" << qint64(80);
    // The cut falls inside the LocatorURL string, and nothing after it is left. So the id is empty
    // and the locator and size fall back to the asset's.
    QTest::newRow("cut in the middle of a text") << whole.left(whole.indexOf("chosen")) << ""
                                                 << "http://127.0.0.1:1/locator" << qint64(64);
    // The explicit length of 22 is needed because the literal starts with a zero byte, which would
    // otherwise end it at length zero.
    QTest::newRow("garbage") << QByteArray("\x00\x01\xfe garbage ]]] = = [[", 22) << ""
                             << "http://127.0.0.1:1/locator" << qint64(64);
    // The section header is broken, yet the token line is still read, so the id survives while
    // every other value comes from the asset.
    QTest::newRow("garbage around a token")
        << QByteArray("%%%%\n[Basi\nToken = \"" + token + "\"\n\xff\xfe[[[") << "n1"
        << "http://127.0.0.1:1/locator" << qint64(64);
    // A missing section is filled from the asset, while the file's StorageGB of 80 is kept.
    QTest::newRow("no section Network")
        << QByteArray("[Storage]\nStorageGB = 80\n[Basic]\nToken = \"" + token + "\"\n") << "n1"
        << "http://127.0.0.1:1/locator" << qint64(80);
    // A single line with an invalid byte does not drop the lines after it: the later LocatorURL
    // "u" is still taken.
    QTest::newRow("not UTF-8 in one line")
        << QByteArray("[Basic]\nToken = \"" + token + "\"\nName = \"\xff\"\n[Network]\nLocatorURL = \"u\"\n")
        << "n1"
        << "u" << qint64(64);
}

void TestDaemonCfgs::damagedNodeFileIsKeptAsideAndRebuilt() {
    QFETCH(QByteArray, user);
    QFETCH(QString, id);
    QFETCH(QString, locator);
    QFETCH(qint64, storageGb);
    writeFile(nodeConfigPath(), user);
    // Removes any .damaged file left by an earlier row, so the check below sees only this row's
    // bytes.
    QFile::remove(nodeConfigPath() + ".damaged");

    ScriptedEngine engine;
    IsolateCallAgent agent(ScriptedEngine::path());
    NativeL2 native(&agent);
    DaemonBridge bridge(native);
    // QtTest fails the case if this warning is not logged, so a damaged file must be reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the node configuration was damaged"));
    runTask(bridge.loadDaemonConfig());

    // Start has what it needs: every section, the access point, the token when it could be read.
    DaemonCfgs &cfgs = bridge.cfgs();
    QCOMPARE(sectionsOf(cfgs.kvMap),
             (QStringList{"Network", "Bandwidth", "Netflow", "Storage", "Memory", "CPU", "Basic"}));
    QCOMPARE(cfgs.locatorURL(), locator);
    QCOMPARE(cfgs.id(), id);
    QCOMPARE(cfgs.storageGb(), storageGb);
    // The damaged file is kept beside the rebuilt one, which reads back as the configuration.
    QCOMPARE(readAll(nodeConfigPath() + ".damaged"), user);
    // The rebuilt file was written to the node's path and reads back as the same map the bridge
    // holds.
    QCOMPARE(DaemonCfgs(KvMap::parseFile(nodeConfigPath())).kvMap.toToml(), cfgs.kvMap.toToml());
    // The member is told once; the next load finds nothing to repair.
    QVERIFY(bridge.takeConfigRepairNotice());
    QVERIFY(!bridge.takeConfigRepairNotice());
    // The second load finds the rebuilt file sound. It raises no notice and keeps the same id.
    runTask(bridge.loadDaemonConfig());
    QVERIFY(!bridge.takeConfigRepairNotice());
    QCOMPARE(bridge.cfgs().id(), id);
    // Neither load sent anything to the engine, so the repair happens locally.
    QCOMPARE(engine.requestCount(), 0);
}

void TestDaemonCfgs::failedLoadsLeaveTheEmptyConfiguration_data() {
    QTest::addColumn<QByteArray>("asset");
    QTest::addColumn<QByteArray>("user");
    // The node file has a section the asset lacks, and that alone makes the load fail.
    QTest::newRow("section the defaults lack")
        << QByteArray("[Network]\nLocatorURL = \"x\"\n") << QByteArray("[CPU]\nCores = 4\n");
    QTest::newRow("asset not TOML") << QByteArray("[[[") << QByteArray();
    // An empty asset column means the asset file is removed, not written empty.
    QTest::newRow("asset missing") << QByteArray() << QByteArray();
}

void TestDaemonCfgs::failedLoadsLeaveTheEmptyConfiguration() {
    QFETCH(QByteArray, asset);
    QFETCH(QByteArray, user);
    // The asset written by init is replaced or deleted before the bridge exists, so the load sees
    // this row's asset.
    if (asset.isEmpty())
        QFile::remove(_assets.filePath(QStringLiteral("configs/config.toml")));
    else
        useAsset(asset);
    if (!user.isEmpty())
        writeFile(nodeConfigPath(), user);

    ScriptedEngine engine;
    IsolateCallAgent agent(ScriptedEngine::path());
    NativeL2 native(&agent);
    DaemonBridge bridge(native);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the node configuration could not be loaded"));
    runTask(bridge.loadDaemonConfig());
    // A failed load still installs a configuration, an empty one, so hasCfgs() is true while every
    // accessor throws.
    QVERIFY(bridge.hasCfgs());
    QVERIFY(bridge.cfgs().kvMap.isEmpty());
    QVERIFY_THROWS_EXCEPTION(BridgeError, bridge.cfgs().id());
    // Nothing on disk is touched by a failed load.
    if (!user.isEmpty())
        QCOMPARE(readAll(nodeConfigPath()), user);
    // A failed load makes no engine call.
    QCOMPARE(engine.requestCount(), 0);
}

QTEST_MAIN(TestDaemonCfgs)
#include "tst_daemon_cfgs.moc"
