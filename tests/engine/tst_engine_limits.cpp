// The node's limits as they hold on the wire, measured on the real engine against a real devnet:
// serving held to Bandwidth.BandwidthUp, serving stopped at Netflow.NetflowUp, both gone again
// at 0, and the traffic counted per period. Units are scaled down (a "MB" of 256 KiB, a "GB" of
// 1 MiB) so that seconds of serving tell the rate. Rates are figures: the upper bound is the
// limit itself plus 10 % (noise only slows a transfer), the lower bound is generous.
#include "DevnetProcess.h"
#include "EngineCalls.h"
#include "nodecore.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

namespace {

constexpr qint64 kGb = 1 << 20;    // HALVO_ENGINE_GB_BYTES
constexpr qint64 kMb = 256 * 1024; // HALVO_ENGINE_MB_BYTES

using EngineCalls::callJson;
using EngineCalls::stateData;

bool online() {
    return stateData()["online"].get<bool>();
}

} // namespace

class TestEngineLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void servingKeepsToBandwidthUp();
    void servingStopsAtNetflowUp();
    void countsOfAnEarlierPeriodAreDropped();

private:
    // A repository pointed at the devnet, with the given limits.
    QString makeRepo(const QString &name, int bandwidthUp, int netflowUp);
    void setLimits(const QString &repo, int bandwidthUp, int netflowUp);
    void start(const QString &repo);
    // Waits for the largest item the node stores; its cid and size.
    std::pair<QString, qint64> largestStored(const QString &repo);
    QString nodeId(const QString &repo);
    void queueServes(const QString &repo, const QString &cid, int count);
    static qint64 servedBytes(const QString &repo);
    // Serves `count` jobs of `cid` and measures the rate between the first and the last item
    // done (bytes per second), sampling the engine's traffic counter.
    double serveRate(const QString &repo, const QString &cid, qint64 size, int count);

    QTemporaryDir _dir;
    DevnetProcess _devnet;
};

void TestEngineLimits::initTestCase() {
    if (!QFile::exists(DevnetProcess::program()))
        QSKIP("halvo-devnet is not built");
    qputenv("HALVO_ENGINE_GB_BYTES", QByteArray::number(kGb));
    qputenv("HALVO_ENGINE_MB_BYTES", QByteArray::number(kMb));
    qputenv("HALVO_ENGINE_HEARTBEAT_MS", "250");
    qputenv("HALVO_ENGINE_RECONNECT_MS", "250");
    QVERIFY2(_devnet.start({}), qPrintable(_devnet.errorText()));
}

void TestEngineLimits::cleanup() {
    callJson("stopDaemon", nullptr);
}

QString TestEngineLimits::makeRepo(const QString &name, int bandwidthUp, int netflowUp) {
    const QString repo = QDir(_dir.path()).filePath(name);
    QDir().mkpath(repo);
    QFile file(QDir(repo).filePath("config.toml"));
    file.open(QIODevice::WriteOnly);
    file.write(
        QStringLiteral("[Network]\nLocatorURL = \"%1/ap/hk-1\"\nWebServerURL = \"%1/nodeinfo\"\n"
                       "[Bandwidth]\nBandwidthUp = 0\nBandwidthDown = 0\n[Netflow]\nNetflowUp = 0\n"
                       "NetflowDown = 0\n[Storage]\nPath = \"%2\"\nStorageGB = 12\n[Memory]\nMemoryGB = 1\n"
                       "[CPU]\nCores = 1\n[Basic]\nToken = \"\"\n")
            .arg(_devnet.base(), QDir(repo).filePath("storage"))
            .toUtf8());
    file.close();
    setLimits(repo, bandwidthUp, netflowUp);
    return repo;
}

void TestEngineLimits::setLimits(const QString &repo, int bandwidthUp, int netflowUp) {
    QFile file(QDir(repo).filePath("config.toml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QRegularExpression("^BandwidthUp = .*$", QRegularExpression::MultilineOption),
                 QStringLiteral("BandwidthUp = %1").arg(bandwidthUp));
    text.replace(QRegularExpression("^NetflowUp = .*$", QRegularExpression::MultilineOption),
                 QStringLiteral("NetflowUp = %1").arg(netflowUp));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

void TestEngineLimits::start(const QString &repo) {
    ojson params;
    params["repoPath"] = repo.toStdString();
    params["logPath"] = QDir(repo).filePath("logs/edge.log").toStdString();
    params["locatorURL"] = (_devnet.base() + "/ap/hk-1").toStdString();
    QCOMPARE(callJson("startDaemon", params)["code"].get<int>(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(online(), 10000);
}

std::pair<QString, qint64> TestEngineLimits::largestStored(const QString &repo) {
    const QDir blocks(QDir(repo).filePath("storage/blocks"));
    const QRegularExpression cidName("^hv[0-9a-f]{40}$");
    std::pair<QString, qint64> best;
    // The network hands out items of 256 KiB to 4 MiB; wait for one of at least 1 MiB.
    QElapsedTimer clock;
    clock.start();
    while (best.second < kGb && clock.elapsed() < 30000) {
        QTest::qWait(100);
        for (const QFileInfo &info : blocks.entryInfoList(QDir::Files))
            if (cidName.match(info.fileName()).hasMatch() && info.size() > best.second)
                best = {info.fileName(), info.size()};
    }
    return best;
}

QString TestEngineLimits::nodeId(const QString &repo) {
    QFile file(QDir(repo).filePath("config.toml"));
    file.open(QIODevice::ReadOnly);
    const QString config = QString::fromUtf8(file.readAll());
    const int at = config.indexOf("Token = \"");
    const QByteArray token = config.mid(at + 9, config.indexOf('"', at + 9) - at - 9).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(token)).object().value("node_id").toString();
}

void TestEngineLimits::queueServes(const QString &repo, const QString &cid, int count) {
    const QByteArray body =
        QStringLiteral(R"({"node_id": "%1", "cid": "%2"})").arg(nodeId(repo), cid).toUtf8();
    // The network learns of a stored item at the node's next heartbeat.
    QTRY_VERIFY_WITH_TIMEOUT(_devnet.control("/control/serve", body), 10000);
    for (int i = 1; i < count; ++i)
        QVERIFY(_devnet.control("/control/serve", body));
}

qint64 TestEngineLimits::servedBytes(const QString &repo) {
    QFile f(QDir(repo).filePath("netflow.json"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QJsonDocument::fromJson(f.readAll()).object().value("up").toInteger();
}

double TestEngineLimits::serveRate(const QString &repo, const QString &cid, qint64 size, int count) {
    const qint64 before = servedBytes(repo);
    queueServes(repo, cid, count);
    QElapsedTimer clock;
    clock.start();
    qint64 firstAt = -1, lastAt = -1, firstBytes = 0, lastBytes = 0, seen = before;
    // The devnet may add a job of its own now and then: stop once ours are counted.
    while (seen < before + count * size && clock.elapsed() < 120000) {
        QTest::qWait(10);
        const qint64 now = servedBytes(repo);
        if (now == seen)
            continue;
        seen = now;
        if (firstAt < 0) {
            firstAt = clock.elapsed();
            firstBytes = now;
        }
        lastAt = clock.elapsed();
        lastBytes = now;
    }
    if (lastAt <= firstAt)
        return 0;
    return double(lastBytes - firstBytes) / (double(lastAt - firstAt) / 1000.0);
}

void TestEngineLimits::servingKeepsToBandwidthUp() {
    // BandwidthUp 10 "MB/s": 2.5 MiB/s; about 10 s of serving.
    const QString repo = makeRepo("rate", 10, 0);
    start(repo);
    const auto [cid, size] = largestStored(repo);
    QVERIFY2(size >= kGb, "no item of 1 MiB or more was stored");
    const double limit = 10.0 * kMb;
    const int count = int(qCeil(10.0 * limit / double(size))) + 1;
    const double limited = serveRate(repo, cid, size, count);
    qInfo("serving at BandwidthUp 10: %.0f B/s (limit %.0f B/s)", limited, limit);
    QVERIFY2(limited <= limit * 1.1, qPrintable(QString::number(limited)));
    QVERIFY2(limited >= limit * 0.5, qPrintable(QString::number(limited)));

    // 0 is no limit: the same serving runs well past the old rate.
    callJson("stopDaemon", nullptr);
    setLimits(repo, 0, 0);
    start(repo);
    const double unlimited = serveRate(repo, cid, size, 8);
    qInfo("serving without a limit: %.0f B/s", unlimited);
    QVERIFY2(unlimited > limit * 1.5, qPrintable(QString::number(unlimited)));
}

void TestEngineLimits::servingStopsAtNetflowUp() {
    // NetflowUp 3 "GB": no more than 3 MiB served, also across a restart.
    const QString repo = makeRepo("cap", 0, 3);
    start(repo);
    const auto [cid, size] = largestStored(repo);
    QVERIFY2(size >= kGb, "no item of 1 MiB or more was stored");
    queueServes(repo, cid, int(3 * kGb / size) + 3);
    QTRY_VERIFY_WITH_TIMEOUT(servedBytes(repo) + size > 3 * kGb, 30000);
    // The network adds smaller jobs of its own now and then; whatever is served, the count
    // never passes the cap, and the item no longer fits, also after a restart.
    QTest::qWait(1500);
    QVERIFY2(servedBytes(repo) <= 3 * kGb, qPrintable(QString::number(servedBytes(repo))));
    callJson("stopDaemon", nullptr);
    start(repo);
    queueServes(repo, cid, 2);
    QTest::qWait(1500);
    const qint64 atCap = servedBytes(repo);
    QVERIFY2(atCap <= 3 * kGb, qPrintable(QString::number(atCap)));

    // 0 is no cap: serving resumes, counted on top.
    callJson("stopDaemon", nullptr);
    setLimits(repo, 0, 0);
    start(repo);
    queueServes(repo, cid, 2);
    QTRY_VERIFY_WITH_TIMEOUT(servedBytes(repo) >= atCap + 2 * size, 30000);
}

void TestEngineLimits::countsOfAnEarlierPeriodAreDropped() {
    // Traffic counted in an earlier month does not count against the cap of this one.
    const QString repo = makeRepo("period", 0, 8);
    QFile counts(QDir(repo).filePath("netflow.json"));
    QVERIFY(counts.open(QIODevice::WriteOnly));
    counts.write(QByteArray(R"({"period":"2001-01","up":)") + QByteArray::number(50 * kGb) + R"(,"down":0})");
    counts.close();
    start(repo);
    const auto [cid, size] = largestStored(repo);
    QVERIFY2(size >= kGb, "no item of 1 MiB or more was stored");
    queueServes(repo, cid, 1);
    // The network's own jobs may be served alongside: at least the queued item counts, and all of
    // it within this month's cap (an earlier month's 50 GB would have refused them all).
    QTRY_VERIFY_WITH_TIMEOUT(servedBytes(repo) >= size, 15000);
    QVERIFY2(servedBytes(repo) <= 8 * kGb, qPrintable(QString::number(servedBytes(repo))));
    QFile f(QDir(repo).filePath("netflow.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString period = QJsonDocument::fromJson(f.readAll()).object().value("period").toString();
    QCOMPARE(period, QDateTime::currentDateTimeUtc().toString("yyyy-MM"));
}

QTEST_GUILESS_MAIN(TestEngineLimits)
#include "tst_engine_limits.moc"
