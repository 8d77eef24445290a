// What the engine channel costs: the median round trip of a trivial engine call through the
// channel against a direct call of JSONCall on the same thread, and the throughput of many
// calls in flight with the process's memory before and after.
#include "BenchCommon.h"

#include "ffi/IsolateCallAgent.h"
#include "ffi/NativeL2.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::figure;
using bench::median;
using bench::residentKb;

using Clock = std::chrono::steady_clock;
// A trivial request, built once so that every call in both loops sends the same text.
const QString kRequest = QStringLiteral(R"({"method":"state","JSONParams":""})");

QCoro::Task<> run(QCoreApplication *app) {
    using JSONCallFn = char *(*)(char *);
    using FreeFn = void (*)(char *);
    QLibrary lib(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nodecore")));
    auto jsonCall = reinterpret_cast<JSONCallFn>(lib.resolve("JSONCall"));
    auto freeString = reinterpret_cast<FreeFn>(lib.resolve("FreeCString"));
    // Without the library there is nothing to compare against, so the run ends with exit code 1.
    if (jsonCall == nullptr || freeString == nullptr) {
        std::printf("engine library not found: %s\n", qPrintable(lib.errorString()));
        app->exit(1);
        co_return;
    }
    NativeL2 &native = NativeL2::instance();

    co_await native.jsonCall(kRequest); // handshake and library load

    // Each round yields one median per path, and the reported figure is the median of those seven
    // medians, so a few slow rounds or pauses do not move it.
    constexpr int rounds = 7;
    constexpr int perRound = 2000;
    std::vector<double> direct, channel;
    const QByteArray utf8 = kRequest.toUtf8();
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> d, c;
        for (int i = 0; i < perRound; ++i) {
            const auto t0 = Clock::now();
            // The copy, the conversion of the reply and its freeing all sit inside the timed span,
            // since JSONCall takes a mutable char pointer and the channel also returns a QString.
            QByteArray buf = utf8;
            char *reply = jsonCall(buf.data());
            const QString text = QString::fromUtf8(reply);
            freeString(reply);
            d.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        for (int i = 0; i < perRound; ++i) {
            const auto t0 = Clock::now();
            // Each channel call is awaited before the next starts, so this measures one round
            // trip, not throughput.
            const QString text = co_await native.jsonCall(kRequest);
            c.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        direct.push_back(median(d));
        channel.push_back(median(c));
    }
    const double directUs = median(direct);
    const double channelUs = median(channel);
    std::printf(
        "direct JSONCall median %.2f us, through the channel %.2f us (medians of %d rounds of %d calls)\n",
        directUs, channelUs, rounds, perRound);

    // Throughput: 100 000 calls, issued in waves of 1000 in flight.
    constexpr int total = 100000;
    constexpr int wave = 1000;
    for (int warm = 0; warm < 3; ++warm) { // let the allocator reach its working size
        std::vector<QCoro::Task<QString>> tasks;
        for (int i = 0; i < wave; ++i)
            tasks.push_back(native.jsonCall(kRequest));
        for (auto &t : tasks)
            co_await t;
    }
    // Memory is read after the warm-up waves and again after the run, so the growth counts only
    // what the timed waves kept.
    const long rssBefore = residentKb();
    QElapsedTimer timer;
    timer.start();
    for (int done = 0; done < total; done += wave) {
        std::vector<QCoro::Task<QString>> tasks;
        tasks.reserve(wave);
        for (int i = 0; i < wave; ++i)
            tasks.push_back(native.jsonCall(kRequest));
        for (auto &t : tasks)
            co_await t;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long rssAfter = residentKb();
    std::printf("%d calls in %.2f s; resident memory %ld kB before, %ld kB after\n", total, seconds,
                rssBefore, rssAfter);

    // Added latency is the channel median minus the direct median, for example 32.4 − 2.1 = 30.3
    // us, checked against 50.
    figure("channel.added_latency", channelUs - directUs, "us", "<=", 50);
    figure("channel.ratio_vs_direct", channelUs / directUs, "x", "<=", 100);
    figure("channel.calls_per_second", total / seconds, "calls/s", ">=", 20000);
    figure("channel.memory_growth", double(rssAfter - rssBefore), "kB", "<=", 2048);
    // Ends the event loop that main is running, so main returns this code.
    app->exit(0);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // run is started from the event loop once exec has begun, so app->exit inside it ends exec.
    QTimer::singleShot(0, &app, [&app] { run(&app); });
    return app.exec();
}
