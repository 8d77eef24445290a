// The web layer against a real devnet on loopback: the REST catalogue, the reply shapes the HTTP
// client turns into data or error objects, upload progress, the public-IP lookups and the
// location flow, and every failure the devnet can be told to produce (status codes with text
// bodies, malformed or non-object JSON, dropped connections, replies that never come, huge
// bodies, other character sets).
#include "DevnetFixture.h"
#include "http/ClientAddresses.h"
#include "http/DeviceInfoUtilIp.h"
#include "http/HTTPClientHelper.h"
#include "http/HTTPService.h"
#include "http/NetworkUtils.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
// Set in AddressSanitizer builds, through either compiler's way of reporting it, so the
// memory-growth check can be skipped there.
#define HALVO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVO_UNDER_ASAN 1
#endif
#endif

namespace {

// Debug messages seen by captureDebug; init() clears them, so each test function checks only its
// own lines.
QStringList g_debugLines;
// The handler that was installed before captureDebug; cleanupTestCase puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Keeps only QtDebugMsg text, but passes every message on to the previous handler so the normal
// output still appears.
void captureDebug(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtDebugMsg)
        g_debugLines.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Puts a fault rule into a request header as compact JSON, so it travels with that one request,
// unlike DevnetFixture::fault, which registers a rule on the devnet.
HttpHeaders faultHeader(const QJsonObject &fault) {
    return {{QStringLiteral("X-Devnet-Fault"),
             QString::fromUtf8(QJsonDocument(fault).toJson(QJsonDocument::Compact))}};
}

// Tests for a code point in U+4E00–U+9FA5, the main CJK ideograph block; the tests use it to tell
// Chinese replies from English ones.
bool hasCjk(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            return true;
    return false;
}

// Resident size in kB from /proc/self/status, or 0 where that file cannot be read. For example
// "VmRSS:\t  52344 kB" becomes "\t  52344 kB" after mid(6), "52344 kB" after trimming, and 52344
// as the first space-separated field.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void devnetAddressesReachTheClient();
    void fetchDataShapes_data();
    void fetchDataShapes();
    void fetchDataHugeBodyStaysBounded();
    void charsets_data();
    void charsets();
    void postDataShapes_data();
    void postDataShapes();
    void uploadRoundTrip();
    void uploadProgressInTwoChunks();
    void uploadWithoutDeclaredLength();
    void uploadFailures_data();
    void uploadFailures();
    void versionAndLanguage();
    void versionWithOnlyItsNumber();
    void catalogueReadsTheDevnet();
    void reportThenListIt();
    void unbuildableCalls();
    void orderedLookupSkipsFailures();
    void orderedLookupGivesUpAfterSeven();
    void randomLookup();
    void activityAndLocation();
    void locationWithOnlyEnglish();

private:
    // One devnet shared by all test functions; it is started in initTestCase and stopped in
    // cleanupTestCase.
    DevnetFixture _devnet;
};

// QFAIL here aborts the whole run, since no test can work without the devnet.
void TestHttpClient::initTestCase() {
    const QString why = _devnet.start();
    if (!why.isEmpty())
        QFAIL(qPrintable(why));
    HTTPService::setApiUrl(_devnet.rest());
    // The per-attempt timeout for the IP lookups; tests that shorten it set it back to 3000ms.
    NetworkUtils::setAttemptTimeout(3000ms);
    // Installed after the devnet starts and kept until cleanupTestCase, so every test's debug
    // output is captured.
    g_previousHandler = qInstallMessageHandler(captureDebug);
}

// Resets the shared state before each test function. Fault rules left by the previous test are
// removed, the public IP that the lookups and the location checks expect is set again, the
// client's limits go back to their defaults, and the locale provider is cleared.
void TestHttpClient::init() {
    _devnet.clearFaults();
    QVERIFY(_devnet.setPublicIp(QStringLiteral("198.51.100.23")));
    HTTPClientHelper::instance().setLimits({});
    HTTPService::setLocaleProvider(nullptr);
    g_debugLines.clear();
}

void TestHttpClient::cleanupTestCase() {
    qInstallMessageHandler(g_previousHandler);
    _devnet.stop();
}

// Each page address from the emitted client.toml must lie under the devnet's /web/ path, and there
// must be 7 ordered and 9 random IP echo services.
void TestHttpClient::devnetAddressesReachTheClient() {
    const ClientAddresses &a = ClientAddresses::current();
    const QString web = _devnet.base() + QStringLiteral("/web/");
    for (const QString &url :
         {a.officialSiteURL, a.downloadPageURL, a.discordURL, a.telegramURL, a.twitterURL, a.faultGuideURLEn,
          a.faultGuideURLCn, a.identityCodeDocURLEn, a.identityCodeDocURLCn, a.awardDocURLEn, a.awardDocURLCn,
          a.testnetGuideURLEn, a.testnetGuideURLCn, a.waitlistURL})
        QVERIFY2(url.startsWith(web), qPrintable(url));
    QCOMPARE(a.locationURL, _devnet.base() + QStringLiteral("/location"));
    QCOMPARE(a.testnetActivityURL, _devnet.base() + QStringLiteral("/testnet"));
    QCOMPARE(a.ipEchoURLs.size(), 7);
    // at(2) is the third URL and ends in /ip/3, so the ordered services are numbered from 1.
    QCOMPARE(a.ipEchoURLs.at(2), _devnet.base() + QStringLiteral("/ip/3"));
    QCOMPARE(a.ipEchoRandomURLs.size(), 9);
}

// Each row is a fault rule (empty for none) and whether fetchData yields data. In these rows data
// comes back just for the plain reply. Null, list or text data, a nonzero or text code, a non-200
// status even with a good envelope, broken or non-object JSON, an empty body, a dropped connection
// and a hang all yield no value.
void TestHttpClient::fetchDataShapes_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("gotData");
    // Builds a rule with the given status and body, marked as JSON.
    const auto reply = [](int status, const char *body) {
        return QJsonObject{{"status", status}, {"body", body}, {"content_type", "application/json"}};
    };
    QTest::newRow("normal") << QJsonObject{} << true;
    QTest::newRow("code 0, data null") << reply(200, R"({"code":0,"data":null})") << false;
    QTest::newRow("code 5 with data") << reply(200, R"({"code":5,"data":{"url":"x"}})") << false;
    QTest::newRow("code as text") << reply(200, R"({"code":"0","data":{"url":"x"}})") << false;
    QTest::newRow("data a list") << reply(200, R"({"code":0,"data":[1,2]})") << false;
    QTest::newRow("data a text") << reply(200, R"({"code":0,"data":"x"})") << false;
    QTest::newRow("status 500 text") << QJsonObject{{"status", 500}, {"body", "oops"}} << false;
    QTest::newRow("status 404 text") << QJsonObject{{"status", 404}, {"body", "not here"}} << false;
    QTest::newRow("status 404 envelope") << reply(404, R"({"code":0,"data":{"url":"x"}})") << false;
    QTest::newRow("not JSON") << reply(200, R"({"code":)") << false;
    QTest::newRow("JSON list") << reply(200, "[1,2]") << false;
    QTest::newRow("empty body") << reply(200, "") << false;
    QTest::newRow("dropped") << QJsonObject{{"kind", "drop"}} << false;
    // The 4000 ms delay is longer than the 700 ms call limit that fetchDataShapes sets, so the
    // client gives up first.
    QTest::newRow("never ends") << QJsonObject{{"kind", "hang"}, {"delay_ms", 4000}} << false;
}

void TestHttpClient::fetchDataShapes() {
    QFETCH(QJsonObject, fault);
    QFETCH(bool, gotData);
    // Only callLimit is set; the other limits keep their defaults.
    HTTPClientHelper::instance().setLimits({.callLimit = 700ms});
    const QString url = _devnet.rest() + QStringLiteral("/api/v1/url/discord");
    // waitFor runs the coroutine to its end before returning. The plain row sends no fault header
    // at all.
    const auto data = QCoro::waitFor(
        HTTPClientHelper::instance().fetchData(url, fault.isEmpty() ? HttpHeaders{} : faultHeader(fault)));
    QCOMPARE(data.has_value(), gotData);
    if (gotData)
        QCOMPARE(data->value("url").toString(), _devnet.base() + QStringLiteral("/web/community/discord"));
    // A timeout is reported only through this debug line, so the line is what proves the limit
    // fired.
    if (fault.value("kind") == QLatin1String("hang"))
        QVERIFY(g_debugLines.contains(QStringLiteral("Error: Request timed out")));
}

void TestHttpClient::fetchDataHugeBodyStaysBounded() {
    const QString url = _devnet.rest() + QStringLiteral("/api/v1/url/discord");
    // Baseline resident size before the two huge replies.
    const qint64 before = residentKb();
    // 100 MiB announced: refused at the head. 100 MiB streamed without a length: cut off at the bound.
    for (const bool noLength : {false, true}) {
        const auto data = QCoro::waitFor(HTTPClientHelper::instance().fetchData(
            url, faultHeader({{"kind", "huge"}, {"no_length", noLength}})));
        // Both cases must yield no data. The growth bound below is 80 × 1024 kB = 80 MiB, less
        // than the 100 MiB body, so keeping the whole body in memory would break it.
        QCOMPARE(data, std::nullopt);
    }
#ifndef HALVO_UNDER_ASAN
    // (Under AddressSanitizer freed blocks sit in its quarantine, so the process size says nothing.)
    QVERIFY2(residentKb() - before < 80 * 1024,
             qPrintable(QStringLiteral("grew by %1 kB").arg(residentKb() - before)));
#endif
    // The client is still fine afterwards.
    QVERIFY(QCoro::waitFor(HTTPClientHelper::instance().fetchData(url, {})).has_value());
}

// Each row pairs the Lang header with the charset the passthrough fault re-encodes the reply into;
// "none" names no charset. Latin-1 is paired only with English because it cannot hold CJK text.
void TestHttpClient::charsets_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("charset");
    QTest::newRow("cn, utf-8 named") << "cn"
                                     << "utf-8";
    QTest::newRow("cn, JSON naming none") << "cn"
                                          << "none";
    QTest::newRow("en, latin-1") << "en"
                                 << "latin1";
    QTest::newRow("en, none") << "en"
                              << "none";
}

// The same version reply is fetched twice, once as is and once re-encoded. The decoded objects
// must be equal, and the description holds CJK text exactly when Lang is cn.
void TestHttpClient::charsets() {
    QFETCH(QString, lang);
    QFETCH(QString, charset);
    const QString url = _devnet.rest() + QStringLiteral("/api/v2/app_version?platform=windows");
    const auto plain = QCoro::waitFor(HTTPClientHelper::instance().fetchData(url, {{"Lang", lang}}));
    QVERIFY(plain.has_value());
    HttpHeaders headers = faultHeader({{"kind", "passthrough"}, {"charset", charset}});
    // The Lang header has to be on both requests, so that the same language is compared.
    headers.insert(QStringLiteral("Lang"), lang);
    const auto reencoded = QCoro::waitFor(HTTPClientHelper::instance().fetchData(url, headers));
    QVERIFY(reencoded.has_value());
    QCOMPARE(*reencoded, *plain);
    QCOMPARE(hasCjk(plain->value("description").toString()), lang == QLatin1String("cn"));
}

// Each row is a fault, the expected code and a msg prefix. A non-200 text reply gives 1101 with a
// msg of status, full-width colon and body. Broken or non-object JSON, a dropped connection and a
// hang give 1102. A valid envelope with its own code comes back as is.
void TestHttpClient::postDataShapes_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg"); // a prefix of "msg"; empty: not checked
    QTest::newRow("404 plain text") << QJsonObject{{"status", 404}, {"body", "page not found"}} << 1101
                                    << QStringLiteral("404：page not found");
    QTest::newRow("500 text") << QJsonObject{{"status", 500}, {"body", "服务器错误"}} << 1101
                              << QStringLiteral("500：服务器错误");
    QTest::newRow("code 5 returned whole")
        << QJsonObject{{"body", R"({"code":5,"data":{"a":1}})"}, {"content_type", "application/json"}} << 5
        << "";
    QTest::newRow("not JSON") << QJsonObject{{"body", R"({"code":)"}} << 1102 << "FormatException";
    QTest::newRow("JSON list") << QJsonObject{{"body", "[1,2]"}} << 1102 << "FormatException";
    QTest::newRow("dropped") << QJsonObject{{"kind", "drop"}} << 1102 << "";
    QTest::newRow("never ends") << QJsonObject{{"kind", "hang"}, {"delay_ms", 4000}} << 1102
                                << "Request timed out";
}

void TestHttpClient::postDataShapes() {
    QFETCH(QJsonObject, fault);
    QFETCH(int, code);
    QFETCH(QString, msg);
    // 700 ms ends the 4000 ms hang row quickly.
    HTTPClientHelper::instance().setLimits({.callLimit = 700ms});
    const QJsonObject reply = QCoro::waitFor(
        HTTPClientHelper::instance().postData(_devnet.rest() + QStringLiteral("/api/v1/user/bugs/report"),
                                              nlohmann::ordered_json{{"code", "x"}}, faultHeader(fault)));
    QCOMPARE(reply.value("code").toInt(), code);
    // For the code 5 row the whole envelope comes back, so its data is still readable.
    if (code == 5)
        QCOMPARE(reply.value("data").toObject().value("a").toInt(), 1);
    else
        QVERIFY2(reply.value("msg").toString().startsWith(msg), qPrintable(reply.value("msg").toString()));
}

// Uploads 300 × 1024 = 307200 bytes under a name containing a space. The reply must carry code 0
// and a URL under /rest/files/reports/, and the last progress value must be exactly 1.0.
void TestHttpClient::uploadRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot 1.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes(300 * 1024, '\x89');
    file.write(bytes);
    file.close();
    QList<double> progress;
    const QJsonObject reply =
        QCoro::waitFor(HTTPService::uploadImage(path, [&progress](double p) { progress.append(p); }));
    QCOMPARE(reply.value("code").toInt(), 0);
    const QString url = reply.value("data").toObject().value("url").toString();
    QVERIFY2(url.startsWith(_devnet.rest() + QStringLiteral("/files/reports/")), qPrintable(url));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 1.0);
    // The stored picture is the file, under its own name.
    QVERIFY2(QUrl::fromPercentEncoding(url.toUtf8()).contains(QStringLiteral("shot")), qPrintable(url));
}

void TestHttpClient::uploadProgressInTwoChunks() {
    // Builds a reply of exactly 200 bytes: a 34-byte prefix, 163 'a' characters and a 3-byte tail.
    // Sent in two chunks of 100 bytes, it must give progress values of 100/200 = 0.5 and then
    // 200/200 = 1.0.
    QByteArray body = R"({"code":0,"data":{"url":"http://x/)";
    const QByteArray tail = R"("}})";
    body += QByteArray(200 - body.size() - tail.size(), 'a') + tail;
    QCOMPARE(body.size(), 200);
    // count 1 limits the rule to a single request, so later tests are not affected even before
    // init() clears it.
    QVERIFY(_devnet.fault({{"path", "/rest/api/v1/user/upload"},
                           {"status", 200},
                           {"body", QString::fromUtf8(body)},
                           {"content_type", "application/json"},
                           {"chunks", 2},
                           {"count", 1}}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    QList<double> progress;
    const QJsonObject reply =
        QCoro::waitFor(HTTPService::uploadImage(path, [&progress](double p) { progress.append(p); }));
    QCOMPARE(reply.value("code").toInt(), 0);
    QCOMPARE(progress, (QList<double>{0.5, 1.0}));
}

// Without a declared length the total is unknown, and the test expects the first progress value to
// be positive infinity while the upload still succeeds.
void TestHttpClient::uploadWithoutDeclaredLength() {
    QVERIFY(_devnet.fault({{"path", "/rest/api/v1/user/upload"},
                           {"kind", "passthrough"},
                           {"no_length", true},
                           {"chunks", 2},
                           {"count", 1}}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    QList<double> progress;
    const QJsonObject reply =
        QCoro::waitFor(HTTPService::uploadImage(path, [&progress](double p) { progress.append(p); }));
    QCOMPARE(reply.value("code").toInt(), 0);
    QVERIFY(!progress.isEmpty());
    QVERIFY(std::isinf(progress.first()) && progress.first() > 0);
}

// Each row is a fault, a file (empty means a real one is written), whether to aim at a port with
// no server, and the expected code and msg prefix. A non-200 status is kept as the code. A drop
// after the head gives code 200. A non-JSON 200 gives 1102. A missing file or no server gives
// 1103.
void TestHttpClient::uploadFailures_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("file"); // empty: a real file
    QTest::addColumn<bool>("noServer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::newRow("status 500") << QJsonObject{{"status", 500}, {"body", "oops"}} << "" << false << 500
                                << "Failed to upload data";
    QTest::newRow("status 413") << QJsonObject{{"status", 413}, {"body", "too big"}} << "" << false << 413
                                << "Failed to upload data";
    QTest::newRow("dropped after the head") << QJsonObject{{"kind", "drop"}} << "" << false << 200 << "";
    QTest::newRow("200 not JSON") << QJsonObject{{"body", "<html>"}} << "" << false << 1102
                                  << "FormatException";
    QTest::newRow("missing file") << QJsonObject{} << "/no/such/file.png" << false << 1103 << "Cannot open";
    QTest::newRow("no server") << QJsonObject{} << "" << true << 1103 << "";
}

void TestHttpClient::uploadFailures() {
    QFETCH(QJsonObject, fault);
    QFETCH(QString, file);
    QFETCH(bool, noServer);
    QFETCH(int, code);
    QFETCH(QString, msg);
    // Rows with a fault are pinned to the upload path and to one request.
    if (!fault.isEmpty()) {
        fault.insert("path", "/rest/api/v1/user/upload");
        fault.insert("count", 1);
        QVERIFY(_devnet.fault(fault));
    }
    QTemporaryDir dir;
    // The QFile goes out of scope at the end of the block and closes, so the bytes are on disk
    // before the upload reads them.
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("c.png"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("png");
    }
    const QString url = noServer ? QStringLiteral("http://127.0.0.1:1/rest/api/v1/user/upload")
                                 : _devnet.rest() + QStringLiteral("/api/v1/user/upload");
    const QJsonObject reply = QCoro::waitFor(HTTPClientHelper::instance().uploadImage2(file, url, nullptr));
    QCOMPARE(reply.value("code").toInt(), code);
    // Every row needs some msg, even the ones that check no prefix.
    QVERIFY(!reply.value("msg").toString().isEmpty());
    QVERIFY2(reply.value("msg").toString().startsWith(msg), qPrintable(reply.value("msg").toString()));
}

// The provider captures `locale` by reference, so setting it to 0 later switches the next calls to
// English; 1 gives Chinese. QJsonObject keys come back sorted, so the compare checks that the
// reply holds exactly these four keys.
void TestHttpClient::versionAndLanguage() {
    int locale = 1;
    HTTPService::setLocaleProvider([&locale]() { return locale; });
    const auto cn = QCoro::waitFor(HTTPService::upDataVersion());
    QVERIFY(cn.has_value());
    QCOMPARE(cn->keys(), (QStringList{"cid", "description", "url", "ver"}));
    QVERIFY(!cn->value("ver").toString().isEmpty());
    QVERIFY(!cn->value("cid").toString().isEmpty());
    QVERIFY(hasCjk(cn->value("description").toString()));
    const auto cnNotices = QCoro::waitFor(HTTPService::notice());
    locale = 0;
    const auto en = QCoro::waitFor(HTTPService::upDataVersion());
    QVERIFY(en.has_value());
    QVERIFY(!hasCjk(en->value("description").toString()));
    const auto enNotices = QCoro::waitFor(HTTPService::notice());
    QVERIFY(cnNotices && enNotices);
    // Returns the desc of the first notice marked is_text, or an empty string if none is.
    const auto textOf = [](const QJsonObject &data) {
        for (const QJsonValue &item : data.value("list").toArray())
            if (item.toObject().value("is_text").toBool())
                return item.toObject().value("desc").toString();
        return QString();
    };
    QVERIFY(hasCjk(textOf(*cnNotices)));
    QVERIFY(!textOf(*enNotices).isEmpty() && !hasCjk(textOf(*enNotices)));
    // init() also clears the provider, but the capture of a local variable must not outlive this
    // function.
    HTTPService::setLocaleProvider(nullptr);
}

// A reply carrying only the version still produces all four keys, with the missing ones as empty
// strings. A 502 produces no value and logs "Failed to fetch data.".
void TestHttpClient::versionWithOnlyItsNumber() {
    QVERIFY(_devnet.fault({{"path", "/rest/api/v2/app_version"},
                           {"body", R"({"code":0,"data":{"version":"v2.0.1"}})"},
                           {"content_type", "application/json"},
                           {"count", 1}}));
    const auto version = QCoro::waitFor(HTTPService::upDataVersion());
    QCOMPARE(version, std::optional<QJsonObject>(
                          QJsonObject{{"ver", "v2.0.1"}, {"url", ""}, {"cid", ""}, {"description", ""}}));
    QVERIFY(_devnet.fault({{"path", "/rest/api/v2/app_version"}, {"status", 502}, {"count", 1}}));
    QCOMPARE(QCoro::waitFor(HTTPService::upDataVersion()), std::nullopt);
    QVERIFY(g_debugLines.contains(QStringLiteral("Failed to fetch data.")));
}

// Checks the shape of each catalogue reply, not its content. clickAds returns nothing to check,
// and locatorsUrl is derived from the API URL without any request.
void TestHttpClient::catalogueReadsTheDevnet() {
    const auto banners = QCoro::waitFor(HTTPService::banners());
    QVERIFY(banners && !banners->value("list").toArray().isEmpty());
    const QJsonObject banner = banners->value("list").toArray().first().toObject();
    for (const char *key : {"id", "desc", "redirect_url", "lang"})
        QVERIFY2(banner.contains(QLatin1String(key)), key);
    const auto history = QCoro::waitFor(HTTPService::getAdsHistory(QStringLiteral("en")));
    QVERIFY(history && !history->value("list").toArray().isEmpty());
    const QJsonObject entry = history->value("list").toArray().first().toObject();
    for (const char *key : {"name", "invalid_to", "created_at", "redirect_url", "id"})
        QVERIFY2(entry.contains(QLatin1String(key)), key);
    QCoro::waitFor(HTTPService::clickAds(entry.value("id").toInteger()));
    QCoro::waitFor(HTTPService::clickAds(-5)); // refused by the back end: nothing reaches anyone
    QCOMPARE(QCoro::waitFor(HTTPService::discord()),
             std::optional<QString>(_devnet.base() + QStringLiteral("/web/community/discord")));
    // An empty code lists no reports.
    const auto noBugs = QCoro::waitFor(HTTPService::bugsList(QString()));
    QVERIFY(noBugs && noBugs->value("list").toArray().isEmpty());
    QCOMPARE(HTTPService::locatorsUrl(), _devnet.rest() + QStringLiteral("/api/v1/user/locators"));
}

// A fresh code from the devnet's control endpoint keeps the report list empty except for this
// test's record.
void TestHttpClient::reportThenListIt() {
    const QString code = _devnet.control(QStringLiteral("/control/codes"), {})
                             .value("data")
                             .toObject()
                             .value("code")
                             .toString();
    QVERIFY(!code.isEmpty());
    const auto body = HTTPService::reportBody(
        code, QStringLiteral(" @tester "), QStringLiteral("界面卡住 stuck"), 1, QStringLiteral("1.2.0"),
        QStringLiteral("[]"), QStringLiteral("[]"), {QStringLiteral("http://x/1.png")});
    const QJsonObject reply = QCoro::waitFor(HTTPService::report(body, QStringLiteral("cn")));
    QCOMPARE(reply.value("code").toInt(), 0);
    const auto list = QCoro::waitFor(HTTPService::bugsList(code));
    QVERIFY(list.has_value());
    const QJsonArray records = list->value("list").toArray();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().toObject().value("description").toString(), QStringLiteral("界面卡住 stuck"));
    // The contact was sent with spaces around it and is stored trimmed.
    QCOMPARE(records.first().toObject().value("telegram_id").toString(), QStringLiteral("@tester"));

    // A refusal comes back whole, with its "err" and "msg".
    const auto noContact = HTTPService::reportBody(code, QStringLiteral("  "), QStringLiteral("x"), 1,
                                                   QStringLiteral("1.2.0"), QStringLiteral("[]"),
                                                   QStringLiteral("[]"), {QStringLiteral("http://x/1.png")});
    // A contact of only spaces is refused, and the reply keeps its err field.
    const QJsonObject refused = QCoro::waitFor(HTTPService::report(noContact, QStringLiteral("en")));
    QVERIFY(refused.value("code").toInt() != 0);
    QCOMPARE(refused.value("err").toInt(), 3002);
}

// With no API URL, calls returning an object give code 1103, including getAdsHistory's optional
// value, and the calls returning optional URLs or lists give no value. The URL is set back at the
// end for the tests that follow.
void TestHttpClient::unbuildableCalls() {
    HTTPService::setApiUrl(QString());
    QCOMPARE(QCoro::waitFor(HTTPService::getAdsHistory(QStringLiteral("en")))->value("code").toInt(), 1103);
    QCOMPARE(QCoro::waitFor(HTTPService::report({{"code", "x"}}, QStringLiteral("en"))).value("code").toInt(),
             1103);
    QCOMPARE(
        QCoro::waitFor(HTTPService::uploadImage(QStringLiteral("/tmp/x.png"), nullptr)).value("code").toInt(),
        1103);
    QCOMPARE(QCoro::waitFor(HTTPService::discord()), std::nullopt);
    QCOMPARE(QCoro::waitFor(HTTPService::bugsList(QStringLiteral("c"))), std::nullopt);
    QCOMPARE(QCoro::waitFor(HTTPService::banners()), std::nullopt);
    HTTPService::setApiUrl(_devnet.rest());
}

// With 600 ms attempts, services 1 to 4 each fail in a different way: JSON without an IP, a 403
// whose text looks like an address, a dropped connection, and a 3000 ms hang. Service 5 answers
// with the public IP set in init(), so exactly the first five are tried, in order.
void TestHttpClient::orderedLookupSkipsFailures() {
    NetworkUtils::setAttemptTimeout(600ms);
    const auto rule = [this](int n, QJsonObject fault) {
        fault.insert("path", QStringLiteral("/ip/%1").arg(n));
        return _devnet.fault(fault);
    };
    QVERIFY(rule(1, {{"body", R"({"country": "SG"})"}, {"content_type", "application/json"}}));
    QVERIFY(rule(2, {{"status", 403}, {"body", "forbidden 10.0.0.1"}}));
    QVERIFY(rule(3, {{"kind", "drop"}}));
    QVERIFY(rule(4, {{"kind", "hang"}, {"delay_ms", 3000}}));
    const QString ip = QCoro::waitFor(NetworkUtils::getUserIP());
    // The timeout is set back before the checks, so a failed check cannot leave it short for later
    // tests.
    NetworkUtils::setAttemptTimeout(3000ms);
    QCOMPARE(ip, QStringLiteral("198.51.100.23"));
    const QStringList services = ClientAddresses::current().ipEchoURLs;
    QStringList tried;
    for (const QString &line : std::as_const(g_debugLines))
        if (line.startsWith(QStringLiteral("正在尝试IP服务: ")))
            tried.append(line.mid(10));
    QCOMPARE(tried, services.mid(0, 5));
    QVERIFY(g_debugLines.contains(QStringLiteral("IP服务 ") + services[3] + QStringLiteral(" 请求超时")));
    QVERIFY(std::any_of(g_debugLines.cbegin(), g_debugLines.cend(), [&](const QString &line) {
        return line.startsWith(QStringLiteral("IP服务 ") + services[2] + QStringLiteral(" 网络错误: "));
    }));
    QVERIFY(g_debugLines.contains(QStringLiteral("成功从 ") + services[4] +
                                  QStringLiteral(" 获取IP: 198.51.100.23")));
}

void TestHttpClient::orderedLookupGivesUpAfterSeven() {
    // Path "*" hits all seven ordered services with a 503 whose body looks like an address. That
    // body is not taken as the IP, and the lookup answers "Unknown" after seven attempts.
    QVERIFY(_devnet.fault({{"path", "*"}, {"status", 503}, {"body", "down 1.2.3.4"}}));
    QCOMPARE(QCoro::waitFor(NetworkUtils::getUserIP()), QStringLiteral("Unknown"));
    const auto tried = std::count_if(g_debugLines.cbegin(), g_debugLines.cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("正在尝试IP服务: "));
    });
    QCOMPARE(tried, 7);
    // Nothing listening at all.
    ClientAddresses saved = ClientAddresses::current();
    ClientAddresses closed = saved;
    // Seven copies of one loopback URL with no listener; the saved addresses are restored right
    // after.
    closed.ipEchoURLs = QStringList(7, QStringLiteral("http://127.0.0.1:1/ip"));
    ClientAddresses::setCurrent(closed);
    QCOMPARE(QCoro::waitFor(NetworkUtils::getUserIP()), QStringLiteral("Unknown"));
    ClientAddresses::setCurrent(saved);
}

void TestHttpClient::randomLookup() {
    // A fixed seed makes the random order the same on every run.
    DeviceInfoUtilIp::setSeed(11);
    QCOMPARE(QCoro::waitFor(DeviceInfoUtilIp::getUserIP()), QStringLiteral("198.51.100.23"));

    const ClientAddresses saved = ClientAddresses::current();
    ClientAddresses one = saved;
    // All nine entries are the second random service, so each attempt uses the reply shape with a
    // "host" field.
    one.ipEchoRandomURLs = QStringList(9, saved.ipEchoRandomURLs.at(1)); // {"host": IP}
    ClientAddresses::setCurrent(one);
    QCOMPARE(QCoro::waitFor(DeviceInfoUtilIp::getUserIP()), QStringLiteral("198.51.100.23"));
    // An answer whose "ip" is null ends the attempts.
    QVERIFY(_devnet.fault(
        {{"path", "/iprand/2"}, {"body", R"({"ip": null})"}, {"content_type", "application/json"}}));
    QCOMPARE(QCoro::waitFor(DeviceInfoUtilIp::getUserIP()), QStringLiteral("Unknown"));
    ClientAddresses::setCurrent(saved);
    // Every service failing.
    QVERIFY(_devnet.fault({{"path", "*"}, {"status", 500}, {"body", "x"}}));
    QCOMPARE(QCoro::waitFor(DeviceInfoUtilIp::getUserIP()), QStringLiteral("Unknown"));
}

// The devnet's testnet activity is open only for addresses on its allow list. Allowing the public
// IP from init() gives open true, and allowing another address gives false. getLocation logs the
// IP it found and returns one object each for cn and en.
void TestHttpClient::activityAndLocation() {
    QVERIFY(_devnet.control(QStringLiteral("/control/testnet"),
                            {{"allow", QJsonArray{"198.51.100.23"}}})["code"] == 0);
    const auto open = QCoro::waitFor(HTTPService::instance().checkActivity());
    QVERIFY(open.has_value());
    QCOMPARE(open->value("open").toBool(), true);
    QVERIFY(_devnet.control(QStringLiteral("/control/testnet"),
                            {{"allow", QJsonArray{"192.0.2.1"}}})["code"] == 0);
    QCOMPARE(QCoro::waitFor(HTTPService::instance().checkActivity())->value("open").toBool(), false);

    const auto location = QCoro::waitFor(HTTPService::instance().getLocation());
    QVERIFY(location.has_value());
    QVERIFY(g_debugLines.contains(QStringLiteral("userIp: 198.51.100.23")));
    const QJsonObject cn = location->value("cn").toObject();
    const QJsonObject en = location->value("en").toObject();
    for (const char *key : {"ip", "continent", "country", "province", "city"}) {
        QVERIFY2(cn.contains(QLatin1String(key)), key);
        QVERIFY2(en.contains(QLatin1String(key)), key);
    }
    QCOMPARE(en.value("ip").toString(), QStringLiteral("198.51.100.23"));
    QVERIFY(hasCjk(cn.value("country").toString()));
    QVERIFY(!hasCjk(en.value("country").toString()));
}

// Each pass starts with cleared faults, so exactly one language fails. The param rule matches the
// lang query on the location path.
void TestHttpClient::locationWithOnlyEnglish() {
    // One of the two lookups fails; the other keeps its own slot, whichever answers first.
    for (const char *failing : {"cn", "en"}) {
        _devnet.clearFaults();
        QVERIFY(_devnet.fault({{"path", "/location/api/v2/location"},
                               {"param", QStringLiteral("lang=") + QLatin1String(failing)},
                               {"status", 500},
                               {"body", "x"}}));
        const auto location = QCoro::waitFor(HTTPService::instance().getLocation());
        QVERIFY(location.has_value());
        const bool cnFails = qstrcmp(failing, "cn") == 0;
        const QJsonValue kept = location->value(cnFails ? "en" : "cn");
        // The failed language is present as null, not absent.
        QVERIFY(location->value(failing).isNull());
        QVERIFY(kept.isObject());
        QCOMPARE(kept.toObject().value("ip").toString(), QStringLiteral("198.51.100.23"));
        QCOMPARE(hasCjk(kept.toObject().value("country").toString()), !cnFails);
    }
    // Clears the rule from the last pass before the rule that fails both languages.
    _devnet.clearFaults();
    // Both failing still gives the map, with two nulls.
    QVERIFY(_devnet.fault({{"path", "/location/api/v2/location"}, {"status", 500}, {"body", "x"}}));
    QCOMPARE(QCoro::waitFor(HTTPService::instance().getLocation()),
             std::optional<QJsonObject>(QJsonObject{{"cn", QJsonValue::Null}, {"en", QJsonValue::Null}}));
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
