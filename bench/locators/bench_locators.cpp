// The engine's access-point measurement: 20 access points of a local network, 5 of which never
// answer in time. As they are timed together, a whole check should last about one per-point time
// limit (the baseline, the shortest a check with a silent access point can take); measured one
// after another it would last five. And the verdict (which ones answer, and their latency
// colour) should be the one their delays give, in every round.
#include "BenchCommon.h"

#include "DevnetProcess.h"
#include "locators.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int rounds = 20;
constexpr auto limit = std::chrono::milliseconds(1000);

// The colour class of a latency: green up to 100 ms, yellow up to 400, red above.
char classOf(long long ms) {
    return ms <= 100 ? 'g' : ms <= 400 ? 'y' : 'r';
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    DevnetProcess devnet;
    if (!devnet.start({QStringLiteral("--seed"), QStringLiteral("7")})) {
        std::fprintf(stderr, "devnet: %s\n", qPrintable(devnet.errorText()));
        return 1;
    }
    // The seeded six plus fourteen: delays well inside their colour (at least 50 ms from either
    // edge and 300 ms from the limit, room for a loaded machine), five silent ones that hold
    // their ping past the limit.
    const std::vector<std::pair<const char *, int>> delays{
        {"hk-1", 20}, {"sg-1", 40}, {"fra-1", 150}, {"us-west-1", 280}, {"sao-1", 600},
        {"b-1", 30},  {"b-2", 40},  {"b-3", 50},    {"b-4", 200},       {"b-5", 250},
        {"b-6", 320}, {"b-7", 500}, {"b-8", 700},   {"b-9", 10},        {"b-10", 45}};
    for (const auto &[name, ms] : delays)
        devnet.control(QStringLiteral("/control/locator"),
                       QStringLiteral(R"({"name":"%1","add":true,"delay_ms":%2,"down":false})")
                           .arg(QLatin1String(name))
                           .arg(ms)
                           .toUtf8());
    for (const char *name : {"syd-1", "s-1", "s-2", "s-3", "s-4"})
        devnet.control(
            QStringLiteral("/control/locator"),
            QStringLiteral(R"({"name":"%1","add":true,"delay_ms":1600,"down":false,"silent":true})")
                .arg(QLatin1String(name))
                .toUtf8());

    // The verdict every round should give, from the delays themselves.
    std::map<std::string, char> expected;
    for (const auto &[name, ms] : delays)
        expected[name] = classOf(ms);
    for (const char *name : {"syd-1", "s-1", "s-2", "s-3", "s-4"})
        expected[name] = 'x';

    const std::string endpoint = (devnet.base() + QStringLiteral("/rest/api/v1/user/locators")).toStdString();
    std::vector<double> totals;
    std::string first;
    int stable = 0;
    size_t count = 0;
    int silent = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<nodecore::LocatorLatency> out;
        const auto start = Clock::now();
        const nodecore::Outcome o = nodecore::Locators::check(endpoint, out, limit);
        totals.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!o.ok()) {
            std::fprintf(stderr, "round %d: %s\n", round, o.msg.c_str());
            continue;
        }
        std::string verdict;
        std::string want;
        int unreachable = 0;
        for (const auto &l : out) {
            const bool none = l.timeout == nodecore::Locators::unreachableLatency;
            unreachable += none;
            const std::string name = l.locator.substr(l.locator.rfind('/') + 1);
            verdict += name + "=" + (none ? 'x' : classOf(l.timeout)) + " ";
            const auto it = expected.find(name);
            want += name + "=" + (it == expected.end() ? '?' : it->second) + " ";
            if (!none && classOf(l.timeout) != (it == expected.end() ? '?' : it->second))
                std::printf("round %d: %s took %lld ms\n", round, name.c_str(), l.timeout);
        }
        if (round == 0) {
            first = want;
            count = out.size();
            silent = unreachable;
            std::printf("round 0: %zu access points, %d unreachable: %s\n", count, unreachable,
                        verdict.c_str());
        }
        if (verdict != first)
            std::printf("round %d differs: %s\n", round, verdict.c_str());
        stable += verdict == first;
    }
    devnet.stop();
    const double total = bench::median(totals);
    std::printf("per-point limit %lld ms, median check %.0f ms over %d rounds\n",
                static_cast<long long>(limit.count()), total, rounds);
    bool pass = count == 20 && silent == 5;
    pass &= bench::figure("locators.check_vs_limit", total / double(limit.count()), "x", "<", 1.3);
    pass &= bench::figure("locators.stable_rounds", stable, "rounds", ">=", rounds);
    return pass ? 0 : 1;
}
