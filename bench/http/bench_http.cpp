// What a REST request costs: requests per second through HTTPClientHelper.fetchData (a fresh
// client per request, as every call makes) against plain GETs on one shared client over the
// same loopback devnet, and the process's memory after 1 000 and after 10 000 requests, which
// must not grow with their number. Then the devnet under load: 200 clients at once, each on a
// connection of its own, against the same shared client: requests per second and the slowest
// request.
#include "BenchCommon.h"

#include "DevnetFixture.h"
#include "http/HTTPClientHelper.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::figure;
using bench::median;
using bench::residentKb;

constexpr int kInFlight = 8;

// `count` fetches, kInFlight at a time; the number that gave data.
QCoro::Task<int> fetchMany(QString url, int count) {
    int ok = 0;
    for (int done = 0; done < count; done += kInFlight) {
        std::vector<QCoro::Task<std::optional<QJsonObject>>> batch;
        for (int i = 0; i < kInFlight && done + i < count; ++i)
            batch.push_back(HTTPClientHelper::instance().fetchData(url, {}));
        for (auto &task : batch) {
            const auto data = co_await task;
            ok += data.has_value() ? 1 : 0;
        }
    }
    co_return ok;
}

QCoro::Task<int> rawMany(QNetworkAccessManager *client, QString url, int count) {
    int ok = 0;
    for (int done = 0; done < count; done += kInFlight) {
        std::vector<QNetworkReply *> batch;
        for (int i = 0; i < kInFlight && done + i < count; ++i)
            batch.push_back(client->get(QNetworkRequest(QUrl(url))));
        for (QNetworkReply *reply : batch) {
            if (!reply->isFinished())
                co_await qCoro(reply).waitForFinished();
            ok += reply->readAll().isEmpty() ? 0 : 1;
            reply->deleteLater();
        }
    }
    co_return ok;
}

struct ClientRun {
    int ok = 0;
    qint64 slowestMs = 0;
};

// One client with a connection of its own: `count` requests one after the other.
QCoro::Task<ClientRun> oneClient(QString url, int count) {
    QNetworkAccessManager client;
    ClientRun run;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = client.get(QNetworkRequest(QUrl(url)));
        if (!reply->isFinished())
            co_await qCoro(reply).waitForFinished();
        run.slowestMs = std::max(run.slowestMs, clock.elapsed());
        run.ok += reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty() ? 1 : 0;
        reply->deleteLater();
    }
    co_return run;
}

// `clients` clients started together (each task runs to its first request when made).
QCoro::Task<ClientRun> manyClients(QString url, int clients, int perClient) {
    std::vector<QCoro::Task<ClientRun>> running;
    running.reserve(size_t(clients));
    for (int c = 0; c < clients; ++c)
        running.push_back(oneClient(url, perClient));
    ClientRun all;
    for (auto &task : running) {
        const ClientRun one = co_await task;
        all.ok += one.ok;
        all.slowestMs = std::max(all.slowestMs, one.slowestMs);
    }
    co_return all;
}

QCoro::Task<> run(QCoreApplication *app, DevnetFixture *devnet) {
    const QString url = devnet->rest() + QStringLiteral("/api/v1/url/discord");
    QNetworkAccessManager shared;
    constexpr int rounds = 5, perRound = 400;
    std::vector<double> ours, raw;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        const int okRaw = co_await rawMany(&shared, url, perRound);
        raw.push_back(perRound * 1000.0 / std::max<qint64>(1, clock.elapsed()));
        clock.restart();
        const int okOurs = co_await fetchMany(url, perRound);
        ours.push_back(perRound * 1000.0 / std::max<qint64>(1, clock.elapsed()));
        if (okRaw != perRound || okOurs != perRound) {
            std::printf("failed requests: raw %d, ours %d of %d\n", perRound - okRaw, perRound - okOurs,
                        perRound);
            app->exit(1);
            co_return;
        }
    }
    std::printf("requests per second: fetchData %.0f, shared client %.0f (medians of %d rounds of %d)\n",
                median(ours), median(raw), rounds, perRound);

    // Memory: warm up with 1 000 requests, then 9 000 more.
    co_await fetchMany(url, 1000);
    QCoreApplication::processEvents();
    const long after1k = residentKb();
    co_await fetchMany(url, 9000);
    QCoreApplication::processEvents();
    const long after10k = residentKb();
    std::printf("resident memory: %ld kB after 1 000 requests, %ld kB after 10 000\n", after1k, after10k);

    // 200 clients at once, three rounds; the slowest request of all rounds.
    constexpr int clients = 200, perClient = 10;
    std::vector<double> loaded;
    qint64 slowest = 0;
    for (int r = 0; r < 3; ++r) {
        QElapsedTimer clock;
        clock.start();
        const ClientRun all = co_await manyClients(url, clients, perClient);
        loaded.push_back(clients * perClient * 1000.0 / std::max<qint64>(1, clock.elapsed()));
        slowest = std::max(slowest, all.slowestMs);
        std::printf("round %d: %.0f requests per second, slowest %lld ms\n", r + 1, loaded.back(),
                    static_cast<long long>(all.slowestMs));
        if (all.ok != clients * perClient) {
            std::printf("failed requests under load: %d of %d\n", clients * perClient - all.ok,
                        clients * perClient);
            app->exit(1);
            co_return;
        }
    }
    std::printf(
        "%d clients at once: %.0f requests per second (median of 3 rounds), slowest request %lld ms\n",
        clients, median(loaded), static_cast<long long>(slowest));

    // The client makes a few requests a minute; the floor only catches a pathological slowdown.
    figure("http.requests_per_s", median(ours), "req/s", ">=", 10);
    figure("http.fresh_vs_shared_client", median(raw) / median(ours), "x", "<=", 4);
    figure("http.rss_growth_1k_to_10k", double(after10k - after1k), "kB", "<=", 4096);
    figure("http.shared_vs_200_clients", median(raw) / median(loaded), "x", "<=", 3);
    figure("http.slowest_of_200_clients", double(slowest), "ms", "<=", 1000);
    app->exit(0);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("HALVO_BIN_DIR"))
        qputenv("HALVO_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    DevnetFixture devnet;
    const QString why = devnet.start();
    if (!why.isEmpty()) {
        std::printf("%s\n", qPrintable(why));
        return 1;
    }
    QTimer::singleShot(0, &app, [&app, &devnet]() { run(&app, &devnet); });
    return app.exec();
}
