// The web layer's time limits against a real devnet: an upload that keeps moving lives as long
// as it moves, however long that is; one where nothing moves fails after the stall limit with
// the stall error; a small JSON call still ends at its total limit even while its reply trickles.
#include "DevnetFixture.h"
#include "http/HTTPClientHelper.h"
#include "http/HttpExchange.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Loopback socket buffers hold about 4 MB of an upload before the devnet reads a byte, so the
// last 4 MB leave the client at once and it then waits, with nothing moving, while the devnet
// reads them at the throttled rate. The rate keeps that wait well inside the stall limit.
constexpr qint64 kPictureBytes = 20 * 1024 * 1024;
constexpr int kThrottleRate = 2500 * 1000; // bytes a second: the picture takes about 8 s
constexpr auto kStallLimit = 4s;

HttpHeaders faultHeader(const QJsonObject &fault) {
    return {{QStringLiteral("X-Devnet-Fault"),
             QString::fromUtf8(QJsonDocument(fault).toJson(QJsonDocument::Compact))}};
}

} // namespace

class TestHttpLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void movingUploadOutlivesALimitOfTheSameLength();
    void stalledUploadFails_data();
    void stalledUploadFails();
    void jsonCallKeepsItsTotalLimit_data();
    void jsonCallKeepsItsTotalLimit();

private:
    QString uploadUrl() const { return _devnet.rest() + QStringLiteral("/api/v1/user/upload"); }

    DevnetFixture _devnet;
    QTemporaryDir _dir;
    QString _picture;
};

void TestHttpLimits::initTestCase() {
    const QString why = _devnet.start();
    if (!why.isEmpty())
        QFAIL(qPrintable(why));
    _picture = _dir.filePath(QStringLiteral("big.png"));
    QFile file(_picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray block(1024 * 1024, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 % 251);
    for (qint64 written = 0; written < kPictureBytes; written += block.size())
        QCOMPARE(file.write(block), block.size());
}

void TestHttpLimits::init() {
    _devnet.clearFaults();
}

void TestHttpLimits::cleanupTestCase() {
    _devnet.stop();
}

void TestHttpLimits::movingUploadOutlivesALimitOfTheSameLength() {
    QVERIFY(
        _devnet.fault({{"path", "/rest/api/v1/user/upload"}, {"kind", "throttle"}, {"rate", kThrottleRate}}));
    HTTPClientHelper helper({.callLimit = kStallLimit, .stallLimit = kStallLimit});
    QElapsedTimer clock;
    clock.start();
    const QJsonObject reply = QCoro::waitFor(helper.uploadImage2(_picture, uploadUrl(), nullptr));
    const qint64 took = clock.elapsed();
    QCOMPARE(reply.value("code").toInt(), 0);
    // The throttle alone makes it last this long: a total limit of the stall limit's length would
    // have cut it off well before the end.
    QVERIFY2(took > 3 * std::chrono::milliseconds(kStallLimit).count() / 2,
             qPrintable(QStringLiteral("took %1 ms").arg(took)));

    // The whole picture arrived: read it back with no bound on the reply.
    QNetworkAccessManager client;
    HttpExchange::Options options;
    options.maxBytes = 0;
    const HttpResult stored = QCoro::waitFor(HttpExchange::run(
        &client, HttpExchange::Verb::Get,
        QNetworkRequest(QUrl(reply.value("data").toObject().value("url").toString())), {}, nullptr, options));
    QCOMPARE(stored.status, 200);
    QCOMPARE(stored.body.size(), kPictureBytes);
}

void TestHttpLimits::stalledUploadFails_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("nothing read") << QJsonObject{{"kind", "hang"}, {"delay_ms", 8000}};
    QTest::newRow("stops midway") << QJsonObject{
        {"kind", "throttle"}, {"rate", 5000 * 1000}, {"stall_after", 8 * 1024 * 1024}, {"delay_ms", 8000}};
}

void TestHttpLimits::stalledUploadFails() {
    QFETCH(QJsonObject, fault);
    fault.insert("path", "/rest/api/v1/user/upload");
    QVERIFY(_devnet.fault(fault));
    HTTPClientHelper helper({.stallLimit = 1s});
    const QJsonObject reply = QCoro::waitFor(helper.uploadImage2(_picture, uploadUrl(), nullptr));
    QCOMPARE(reply.value("code").toInt(), 1103);
    QCOMPARE(reply.value("msg").toString(), QStringLiteral("Transfer stalled: nothing moved for 1000 ms"));
}

void TestHttpLimits::jsonCallKeepsItsTotalLimit_data() {
    QTest::addColumn<int>("callLimitMs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    // The refusal's reply arrives in 40 pieces 50 ms apart: bytes keep moving for about 2 s.
    QTest::newRow("shorter than the reply") << 1000 << 1102 << QStringLiteral("Request timed out");
    QTest::newRow("longer than the reply") << 8000 << 1 << QStringLiteral("Please enter Telegram.");
}

void TestHttpLimits::jsonCallKeepsItsTotalLimit() {
    QFETCH(int, callLimitMs);
    QFETCH(int, code);
    QFETCH(QString, msg);
    HTTPClientHelper helper({.callLimit = std::chrono::milliseconds(callLimitMs), .stallLimit = 60s});
    const QJsonObject reply =
        QCoro::waitFor(helper.postData(_devnet.rest() + QStringLiteral("/api/v1/user/bugs/report"),
                                       nlohmann::ordered_json{{"code", "x"}, {"telegram_id", ""}},
                                       faultHeader({{"kind", "passthrough"}, {"chunks", 40}})));
    QCOMPARE(reply.value("code").toInt(), code);
    QCOMPARE(reply.value("msg").toString(), msg);
}

QTEST_GUILESS_MAIN(TestHttpLimits)
#include "tst_http_limits.moc"
