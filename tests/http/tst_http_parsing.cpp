// What the web layer reads out of answers without a server: the public-IP extraction of both
// lookups, the character sets of reply bodies, the fixed-address table and its overrides, the
// report body's key order, the small file store of the documents folder, and the bounds on a
// reply's values and the numbers taken from it.
#include "http/ClientAddresses.h"
#include "http/DeviceInfoUtilIp.h"
#include "http/FileStorageHelper.h"
#include "http/HTTPClientHelper.h"
#include "http/HTTPService.h"
#include "http/HttpExchange.h"
#include "http/NetworkUtils.h"
#include "http/Picture.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

// QtTest runs these private slots in the order they are declared, and each slot with a _data
// partner runs once per row that the partner adds. The tests share no members, but several of them
// touch the process-wide address table or the documents folder, so each one puts back what it
// changes.
class TestHttpParsing : public QObject {
    Q_OBJECT

private slots:
    void replyBounds_data();
    void replyBounds();
    void bigReplyParsesInBoundedMemory();
    void extractIp_data();
    void extractIp();
    void randomLookupAnswer_data();
    void randomLookupAnswer();
    void decodeBody_data();
    void decodeBody();
    void fileNameOfPath_data();
    void fileNameOfPath();
    void builtInAddressTable();
    void clientTomlOverrides();
    void clientTomlBadEntriesAreIgnored();
    void reportBodyKeepsItsKeyOrder();
    void pictureJson();
    void locationFileRoundTrip();
    void locationFileThatIsNotAnObject();
    void fileStoreReplacesAPlantedLink();
    void fileStoreRefusesPaths();
    void langFollowsTheLocale();
};

namespace {

// Builds a reply of the form {"code":0,"data":[1,1,…]} whose list holds `values` ones. The caller
// must pass at least one, because the first 1 is always written.
QString listOf(qsizetype values) {
    QString text = QStringLiteral("1");
    // Every value after the first adds the two characters ",1", so one reservation covers the
    // whole loop.
    text.reserve(values * 2);
    for (qsizetype i = 1; i < values; ++i)
        text += QStringLiteral(",1");
    return QStringLiteral(R"({"code":0,"data":[)") + text + QStringLiteral("]}");
}

// ru_maxrss is the process's peak resident size and never goes down. A difference between two
// readings shows only how far the work in between raised that peak.
long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Each row pairs a reply text with whether parseObject should accept it under the default
// maxReplyValues bound.
void TestHttpParsing::replyBounds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parsed");
    const qsizetype limit = HTTPClientHelper::Limits().maxReplyValues;
    // Counted: one, and one for each opening and separator; the reply around the list adds five.
    QTest::newRow("values at the bound") << listOf(limit - 5) << true;
    // With limit − 4 values the count reaches limit + 1, one past the bound.
    QTest::newRow("one value past the bound") << listOf(limit - 4) << false;
    // A string of about a million commas still counts as a single value, so the count comes from
    // the JSON structure and not from characters in the text.
    QTest::newRow("long texts are one value each")
        << QStringLiteral(R"({"a":")") + QString(1 << 20, QLatin1Char(',')) + QStringLiteral(R"("})") << true;
    // The outer object is one level and the 1023 brackets add 1023 more, which makes 1024 levels
    // and is accepted.
    QTest::newRow("1 024 deep") << QStringLiteral(R"({"a":)") + QString(1023, QLatin1Char('[')) +
                                       QString(1023, QLatin1Char(']')) + QStringLiteral("}")
                                << true;
    // 1024 brackets inside the object make 1025 levels, one past the accepted depth.
    QTest::newRow("1 025 deep") << QStringLiteral(R"({"a":)") + QString(1024, QLatin1Char('[')) +
                                       QString(1024, QLatin1Char(']')) + QStringLiteral("}")
                                << false;
}

void TestHttpParsing::replyBounds() {
    QFETCH(QString, text);
    QFETCH(bool, parsed);
    QString error;
    const auto object =
        HTTPClientHelper::parseObject(text, HTTPClientHelper::Limits().maxReplyValues, &error);
    QCOMPARE(object.has_value(), parsed);
    // A failed parse must always explain itself, and a successful one must leave the error text
    // empty.
    QCOMPARE(error.isEmpty(), parsed);
}

void TestHttpParsing::bigReplyParsesInBoundedMemory() {
    // A reply of 15 MiB, under the byte cap: [1,1,1,… Parsed whole it would take some 300 MB.
    const QString text = listOf(15 * 1024 * 1024 / 2);
    const long before = peakResidentKb();
    QString error;
    const auto object =
        HTTPClientHelper::parseObject(text, HTTPClientHelper::Limits().maxReplyValues, &error);
    // The parse has to give up on the value count early. Growth under 32 MiB (32 × 1024 kB) shows
    // it did not build the whole array first.
    const long growth = peakResidentKb() - before;
    QVERIFY(!object);
    QVERIFY2(error.contains(QStringLiteral("values")), qPrintable(error));
    QVERIFY2(growth < 32 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(growth)));
}

// The keys are tried in a fixed order: ip, then IP, then ipt, then data.ip. A JSON object that has
// none of them is not searched for an address pattern. Non-JSON text and JSON arrays are searched
// as text.
void TestHttpParsing::extractIp_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("ip");
    QTest::newRow("ip") << R"({"ip": "1.2.3.4"})" << true << "1.2.3.4";
    QTest::newRow("IP") << R"({"IP": "5.6.7.8", "country": "SG"})" << true << "5.6.7.8";
    QTest::newRow("ipt") << R"({"ipt": "9.9.9.9"})" << true << "9.9.9.9";
    QTest::newRow("ip before IP") << R"({"IP": "2.2.2.2", "ip": "1.1.1.1"})" << true << "1.1.1.1";
    QTest::newRow("null ip falls to IP") << R"({"ip": null, "IP": "3.3.3.3"})" << true << "3.3.3.3";
    QTest::newRow("data.ip") << R"({"code": 0, "data": {"ip": "4.4.4.4"}})" << true << "4.4.4.4";
    QTest::newRow("empty text is an answer") << R"({"ip": ""})" << true << "";
    QTest::newRow("number as text") << R"({"ip": 12})" << true << "12";
    // Numbers are turned into text. A value too big for an integer is read as a double and printed
    // with 17 significant digits.
    QTest::newRow("number beyond any integer") << R"({"ip": 1e300})" << true << "1.0000000000000001e+300";
    // 2^63 is one past the largest signed 64-bit integer, so it turns into a double and loses its
    // exact digits.
    QTest::newRow("number just past the integers")
        << R"({"ip": 9223372036854775808})" << true << "9.2233720368547758e+18";
    // −2^63 is the smallest signed 64-bit integer, so it still fits and keeps every digit.
    QTest::newRow("largest whole number")
        << R"({"ip": -9223372036854775808})" << true << "-9223372036854775808";
    QTest::newRow("none of the keys, no pattern search")
        << R"({"origin": "8.8.8.8", "note": "1.1.1.1"})" << false << "";
    QTest::newRow("data not an object") << R"({"data": "8.8.8.8"})" << false << "";
    QTest::newRow("plain text") << "203.0.113.7\n" << true << "203.0.113.7";
    QTest::newRow("html") << "<html><body>Current IP Address: 198.51.100.2</body></html>" << true
                          << "198.51.100.2";
    QTest::newRow("json list searched as text") << R"(["10.0.0.1"])" << true << "10.0.0.1";
    QTest::newRow("text without address") << "no address here" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestHttpParsing::extractIp() {
    QFETCH(QString, body);
    QFETCH(bool, found);
    QFETCH(QString, ip);
    const auto result = NetworkUtils::_extractIPFromResponse(body);
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(*result, ip);
}

// The random lookups use a different key order from extractIp: ipt, then host, then IP and ip,
// then data.idp. A null ip is still a usable answer that has no address. Numbers and data.ip are
// not accepted.
void TestHttpParsing::randomLookupAnswer_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("ip"); // "<null>" for a null address
    QTest::newRow("host") << R"({"host": "7.7.7.7"})" << true << "7.7.7.7";
    QTest::newRow("ipt before host") << R"({"host": "2.2.2.2", "ipt": "1.1.1.1"})" << true << "1.1.1.1";
    QTest::newRow("host before IP and ip")
        << R"({"ip": "3.3.3.3", "IP": "2.2.2.2", "host": "1.1.1.1"})" << true << "1.1.1.1";
    QTest::newRow("null ip ends with nothing") << R"({"ip": null})" << true << "<null>";
    QTest::newRow("data.idp") << R"({"data": {"idp": "6.6.6.6"}})" << true << "6.6.6.6";
    QTest::newRow("data.ip is not read") << R"({"data": {"ip": "6.6.6.6"}})" << false << "";
    QTest::newRow("number is of no use") << R"({"ip": 5})" << false << "";
    QTest::newRow("no key") << R"({"origin": "1.1.1.1"})" << false << "";
}

void TestHttpParsing::randomLookupAnswer() {
    QFETCH(QString, body);
    QFETCH(bool, usable);
    QFETCH(QString, ip);
    // readAnswer gets only the object, and fromJson gives an empty object for any text that fails
    // to parse.
    const auto answer = DeviceInfoUtilIp::readAnswer(QJsonDocument::fromJson(body.toUtf8()).object());
    QCOMPARE(answer.usable, usable);
    if (usable)
        QCOMPARE(answer.ip.value_or(QStringLiteral("<null>")), ip);
}

// The charset named in Content-Type decides the decoding, and the match ignores case and quotes.
// Without a charset, JSON is read as UTF-8 and everything else as Latin-1. An unknown charset also
// falls back to Latin-1.
void TestHttpParsing::decodeBody_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");
    const QByteArray utf8 = QStringLiteral("数据 é").toUtf8();
    QTest::newRow("utf-8 named") << utf8 << QByteArray("application/json; charset=utf-8") << "数据 é";
    QTest::newRow("utf-8 quoted, upper case")
        << utf8 << QByteArray("text/plain; Charset=\"UTF-8\"") << "数据 é";
    QTest::newRow("latin-1 named") << QByteArray("caf\xe9") << QByteArray("text/plain; charset=iso-8859-1")
                                   << "café";
    QTest::newRow("json without charset is utf-8") << utf8 << QByteArray("application/json") << "数据 é";
    QTest::newRow("text without charset is latin-1")
        << QByteArray("caf\xe9") << QByteArray("text/plain") << "café";
    QTest::newRow("no content type is latin-1") << QByteArray("caf\xe9") << QByteArray() << "café";
    QTest::newRow("unknown charset is latin-1")
        << QByteArray("caf\xe9") << QByteArray("text/plain; charset=no-such-set") << "café";
}

void TestHttpParsing::decodeBody() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    QCOMPARE(HttpExchange::decodeBody(body, contentType), text);
}

// Both '/' and '\' count as separators, so Windows paths, Unix paths and paths that mix the two
// all end at the last name.
void TestHttpParsing::fileNameOfPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("unix") << "/home/a/pic.png"
                          << "pic.png";
    QTest::newRow("windows") << "C:\\Users\\a\\shot 1.jpg"
                             << "shot 1.jpg";
    QTest::newRow("mixed") << "C:\\a/b\\c.png"
                           << "c.png";
    QTest::newRow("bare") << "pic.png"
                          << "pic.png";
}

void TestHttpParsing::fileNameOfPath() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(HTTPClientHelper::fileNameOf(path), name);
}

void TestHttpParsing::builtInAddressTable() {
    const ClientAddresses a = ClientAddresses::defaults();
    // The built-in table has exactly 7 echo lookups and 9 random lookups.
    QCOMPARE(a.ipEchoURLs.size(), 7);
    QCOMPARE(a.ipEchoRandomURLs.size(), 9);
    const QStringList pages = {a.officialSiteURL,      a.downloadPageURL,      a.discordURL,
                               a.telegramURL,          a.twitterURL,           a.faultGuideURLEn,
                               a.faultGuideURLCn,      a.helpDocURLEn,         a.helpDocURLCn,
                               a.identityCodeDocURLEn, a.identityCodeDocURLCn, a.awardDocURLEn,
                               a.awardDocURLCn,        a.testnetGuideURLEn,    a.testnetGuideURLCn,
                               a.waitlistURL,          a.locationURL,          a.testnetActivityURL};
    // Every built-in page, and every lookup in both lists, must use https.
    for (const QString &url : pages + a.ipEchoURLs + a.ipEchoRandomURLs)
        QVERIFY2(url.startsWith(QLatin1String("https://")), qPrintable(url));
    // A true argument picks the Chinese page and false picks the English one.
    QCOMPARE(a.faultGuideURL(true), a.faultGuideURLCn);
    QCOMPARE(a.testnetGuideURL(false), a.testnetGuideURLEn);
}

void TestHttpParsing::clientTomlOverrides() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.toml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Port 9 on loopback is only a marker here, because nothing is fetched. A single FaultGuideURL
    // key is given, with no language suffix, and AwardDocURLCn is given on its own.
    file.write("[Client]\n"
               "LocationURL = \"http://127.0.0.1:9/location\"\n"
               "TestnetActivityURL = \"http://127.0.0.1:9/testnet\"\n"
               "IPEchoURLs = [\"http://127.0.0.1:9/ip/1\", \"http://127.0.0.1:9/ip/2\", "
               "\"http://127.0.0.1:9/ip/3\",\n"
               "              \"http://127.0.0.1:9/ip/4\", \"http://127.0.0.1:9/ip/5\", "
               "\"http://127.0.0.1:9/ip/6\",\n"
               "              \"http://127.0.0.1:9/ip/7\"]\n"
               "IPEchoRandomURLs = [\"http://127.0.0.1:9/iprand/1\", \"http://127.0.0.1:9/iprand/2\",\n"
               "                    \"http://127.0.0.1:9/iprand/3\", \"http://127.0.0.1:9/iprand/4\",\n"
               "                    \"http://127.0.0.1:9/iprand/5\", \"http://127.0.0.1:9/iprand/6\",\n"
               "                    \"http://127.0.0.1:9/iprand/7\", \"http://127.0.0.1:9/iprand/8\",\n"
               "                    \"http://127.0.0.1:9/iprand/9\"]\n"
               "OfficialSiteURL = \"http://127.0.0.1:9/web/\"\n"
               "FaultGuideURL = \"http://127.0.0.1:9/web/docs/en/fault-guide\"\n"
               "AwardDocURLCn = \"http://127.0.0.1:9/web/docs/cn/rewards\"\n");
    file.close();
    const ClientAddresses base = ClientAddresses::defaults();
    const ClientAddresses a = ClientAddresses::fromToml(path, base);
    QCOMPARE(a.locationURL, QStringLiteral("http://127.0.0.1:9/location"));
    QCOMPARE(a.testnetActivityURL, QStringLiteral("http://127.0.0.1:9/testnet"));
    QCOMPARE(a.ipEchoURLs.size(), 7);
    QCOMPARE(a.ipEchoURLs.first(), QStringLiteral("http://127.0.0.1:9/ip/1"));
    QCOMPARE(a.ipEchoURLs.last(), QStringLiteral("http://127.0.0.1:9/ip/7"));
    QCOMPARE(a.ipEchoRandomURLs.size(), 9);
    QCOMPARE(a.officialSiteURL, QStringLiteral("http://127.0.0.1:9/web/"));
    QCOMPARE(a.faultGuideURLEn, QStringLiteral("http://127.0.0.1:9/web/docs/en/fault-guide"));
    // The key without a suffix sets both language variants, so the Chinese fault guide takes the
    // English address.
    QCOMPARE(a.faultGuideURLCn, QStringLiteral("http://127.0.0.1:9/web/docs/en/fault-guide"));
    QCOMPARE(a.awardDocURLCn, QStringLiteral("http://127.0.0.1:9/web/docs/cn/rewards"));
    // Keys the file leaves out keep their built-in values.
    QCOMPARE(a.awardDocURLEn, base.awardDocURLEn);
    QCOMPARE(a.telegramURL, base.telegramURL);

    // The assets folder's file is the one the running client reads.
    qputenv("HALVO_ASSETS_DIR", dir.path().toUtf8());
    ClientAddresses::reload();
    QCOMPARE(ClientAddresses::current().locationURL, QStringLiteral("http://127.0.0.1:9/location"));
    qunsetenv("HALVO_ASSETS_DIR");
    // The defaults are put back so that later tests see the built-in table and not this file's
    // loopback addresses.
    ClientAddresses::setCurrent(ClientAddresses::defaults());
}

void TestHttpParsing::clientTomlBadEntriesAreIgnored() {
    QTemporaryDir dir;
    const ClientAddresses base = ClientAddresses::defaults();
    // Missing file: nothing changes.
    QCOMPARE(ClientAddresses::fromToml(dir.filePath(QStringLiteral("none.toml")), base).locationURL,
             base.locationURL);

    const QString broken = dir.filePath(QStringLiteral("broken.toml"));
    QFile b(broken);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("[Client\nLocationURL = ");
    b.close();
    // ignoreMessage has to be registered before the call. QtTest also fails the test if the
    // expected warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not valid TOML")));
    QCOMPARE(ClientAddresses::fromToml(broken, base).locationURL, base.locationURL);

    const QString bad = dir.filePath(QStringLiteral("bad.toml"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each bad entry is refused on its own: a file: scheme, a number where text belongs, a list
    // holding one non-web address, an empty list and an unknown key. The valid WaitlistURL in the
    // same file is still applied.
    f.write("[Client]\n"
            "LocationURL = \"file:///etc/passwd\"\n"
            "TestnetActivityURL = 5\n"
            "IPEchoURLs = [\"http://127.0.0.1:9/ip/1\", \"javascript:void\"]\n"
            "IPEchoRandomURLs = []\n"
            "WaitlistURL = \"http://127.0.0.1:9/web/waitlist\"\n"
            "NoSuchURL = \"http://127.0.0.1:9/\"\n");
    f.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown key NoSuchURL")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocationURL")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("TestnetActivityURL")));
    // The trailing space keeps this pattern from also matching the IPEchoRandomURLs warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("IPEchoURLs ")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("IPEchoRandomURLs")));
    const ClientAddresses a = ClientAddresses::fromToml(bad, base);
    QCOMPARE(a.locationURL, base.locationURL);
    QCOMPARE(a.testnetActivityURL, base.testnetActivityURL);
    // One bad entry discards the whole list, including the valid first address.
    QCOMPARE(a.ipEchoURLs, base.ipEchoURLs);
    QCOMPARE(a.ipEchoRandomURLs, base.ipEchoRandomURLs);
    QCOMPARE(a.waitlistURL, QStringLiteral("http://127.0.0.1:9/web/waitlist"));
}

void TestHttpParsing::reportBodyKeepsItsKeyOrder() {
    // Telegram id and description are trimmed. The platform is written as 2 without being passed
    // in. pics becomes a JSON string that holds an array, not a JSON array.
    const auto body = HTTPService::reportBody(
        QStringLiteral("c0de"), QStringLiteral("  @me "), QStringLiteral(" it broke 坏了 "), 1,
        QStringLiteral("1.2.0"), QStringLiteral("[]"), QStringLiteral("[]"),
        {QStringLiteral("http://x/1.png"), QStringLiteral("http://x/2.png")});
    const char *expected =
        "{\"code\":\"c0de\",\"telegram_id\":\"@me\",\"description\":\"it broke 坏了\","
        "\"feedback_type\":1,\"platform\":2,\"version\":\"1.2.0\",\"log\":\"[]\","
        "\"benefit_log\":\"[]\",\"pics\":\"[\\\"http://x/1.png\\\",\\\"http://x/2.png\\\"]\"}";
    // The dump keeps the order in which the keys were inserted, not alphabetical order, so the
    // server receives the fields in this order.
    QCOMPARE(QString::fromStdString(body.dump()), QString::fromUtf8(expected));
}

void TestHttpParsing::pictureJson() {
    Picture slot;
    // An empty slot is marked by type −1, an empty url and zero progress.
    QCOMPARE(slot.toJson(), (QJsonObject{{"url", ""}, {"type", -1}, {"progress", 0.0}}));
    Picture uploaded{QStringLiteral("http://x/1.png"), 0, 1.0};
    QCOMPARE(uploaded.toJson(), (QJsonObject{{"url", "http://x/1.png"}, {"type", 0}, {"progress", 1.0}}));
}

void TestHttpParsing::locationFileRoundTrip() {
    // This assumes the documents folder starts with no locationInfo.txt, and a missing file reads
    // back as nullopt.
    QCOMPARE(QCoro::waitFor(FileStorageHelper::readMapFromFile()), std::nullopt);
    const QJsonObject map{{"cn", QJsonValue::Null},
                          {"en", QJsonObject{{"ip", "203.0.113.9"}, {"city", "Singapore"}}}};
    QVERIFY(QCoro::waitFor(FileStorageHelper::saveMapToFile(map)));
    QFile file(QDir(FileStorageHelper::documentsDir()).filePath(QStringLiteral("locationInfo.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds compact JSON with its keys sorted ("city" before "ip") and the null value
    // kept, as QJsonObject stores them.
    QCOMPARE(file.readAll(), QByteArray(R"({"cn":null,"en":{"city":"Singapore","ip":"203.0.113.9"}})"));
    QCOMPARE(QCoro::waitFor(FileStorageHelper::readMapFromFile()), std::optional<QJsonObject>(map));

    QVERIFY(QCoro::waitFor(
        FileStorageHelper::writeToFile(QStringLiteral("localDataNoticeSeeKey"), QStringLiteral("true"))));
    QCOMPARE(QCoro::waitFor(FileStorageHelper::readFromFile(QStringLiteral("localDataNoticeSeeKey"))),
             std::optional<QString>(QStringLiteral("true")));
    // A key that was never written reads back as nullopt, not as empty text.
    QCOMPARE(QCoro::waitFor(FileStorageHelper::readFromFile(QStringLiteral("localDataNoticeLitKey"))),
             std::nullopt);
}

void TestHttpParsing::locationFileThatIsNotAnObject() {
    for (const QString &text : {QStringLiteral("[1, 2]"), QStringLiteral("{broken"), QString()}) {
        // Writing under the name locationInfo.txt replaces the same file that readMapFromFile
        // reads. An array, broken JSON and empty text must each read back as no map.
        QVERIFY(QCoro::waitFor(FileStorageHelper::writeToFile(QStringLiteral("locationInfo.txt"), text)));
        QCOMPARE(QCoro::waitFor(FileStorageHelper::readMapFromFile()), std::nullopt);
    }
}

void TestHttpParsing::fileStoreReplacesAPlantedLink() {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    QDir().mkpath(FileStorageHelper::documentsDir());
    const QString path = QDir(FileStorageHelper::documentsDir()).filePath(QStringLiteral("linkedKey"));
    // A link or file left from an earlier run would make QFile::link fail.
    QFile::remove(path);
    QVERIFY(QFile::link(target, path));
    QVERIFY(
        QCoro::waitFor(FileStorageHelper::writeToFile(QStringLiteral("linkedKey"), QStringLiteral("true"))));
    // The write replaces the planted link with a regular file instead of writing through it, which
    // is why the target still holds its original bytes below.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(QCoro::waitFor(FileStorageHelper::readFromFile(QStringLiteral("linkedKey"))),
             std::optional<QString>(QStringLiteral("true")));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious"));
}

void TestHttpParsing::fileStoreRefusesPaths() {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a file name")));
    // A name with any path part is refused with a warning and writes nothing, not even the file
    // the name would reach outside the folder.
    QVERIFY(!QCoro::waitFor(
        FileStorageHelper::writeToFile(QStringLiteral("../escape.txt"), QStringLiteral("x"))));
    QVERIFY(
        !QFile::exists(QDir(FileStorageHelper::documentsDir()).filePath(QStringLiteral("../escape.txt"))));
    // Reads refuse such names too and give nullopt.
    QCOMPARE(QCoro::waitFor(FileStorageHelper::readFromFile(QStringLiteral("../.bashrc"))), std::nullopt);
}

void TestHttpParsing::langFollowsTheLocale() {
    // With no provider, lang() falls back to "en".
    HTTPService::setLocaleProvider(nullptr);
    QCOMPARE(HTTPService::lang(), QStringLiteral("en"));
    int locale = 1;
    // The provider is asked again on each call, so changing locale later changes the next result:
    // 1 gives "cn" and 0 gives "en".
    HTTPService::setLocaleProvider([&locale]() { return locale; });
    QCOMPARE(HTTPService::lang(), QStringLiteral("cn"));
    locale = 0;
    QCOMPARE(HTTPService::lang(), QStringLiteral("en"));
    // The lambda holds a reference to this function's local variable, so it must be removed before
    // the function returns.
    HTTPService::setLocaleProvider(nullptr);
}

// The application object is a QCoreApplication with no GUI, and QCoro::waitFor runs its event loop
// until each task ends.
QTEST_GUILESS_MAIN(TestHttpParsing)
#include "tst_http_parsing.moc"
