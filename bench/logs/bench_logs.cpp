// How fast the logs page can open a large log file: readLogEntries of a generated 100 MB file
// (read on worker threads, entries handed back to the event loop) against Python's json.loads
// per line over the same file (the peer) and `wc -l` (the floor), each run several times in this
// run, medians quoted (of each round's ratio for the ratios: the machine is shared, and a round
// measures the three back to back). Python is timed inside the interpreter and wc's start-up
// (wc -l of an empty file) is taken off its time, so neither baseline pays for starting a
// process. While
// reading and while releasing the entries, a 10 ms timer on the event loop measures its largest
// gap. The entries decode their texts when asked; what decoding all of them costs afterwards is
// printed too, for comparison.
#include "BenchCommon.h"
#include "LogFileWriter.h"

#include "logs/LogEntries.h"
#include "logs/LogEntry.h"
#include "logs/LogManager.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::figure;
using bench::median;
using bench::residentKb;

constexpr qint64 kFileBytes = 100ll << 20;
constexpr int kRounds = 7;

// Lines as the engine and the log manager write them, with varied messages.
qint64 generate(const QString &path) {
    const char *levels[] = {"INFO", "INFO", "INFO", "WARNING"};
    const char *loggers[] = {"edge", "DaemonBridge", "MinerBridge", "MinerInfo"};
    const QString messages[] = {
        QStringLiteral("state poll answered: running=true online=true"),
        QStringLiteral("uploaded block %1 to peer 12D3KooWQ%1 in 38ms"),
        QStringLiteral("access point measured: latency 41ms, loss 0%"),
        QStringLiteral("config merged: {\"Storage\":{\"Path\":\"D:\\\\halvo\\\\data %1\"}}"),
        QStringLiteral("存储目录已更新 %1"),
        QStringLiteral("income polled: today 0.%1, total 12.5\nnext poll in 60s"),
    };
    return bench::writeLogFile(path, kFileBytes, [&](qint64 i) {
        return LogEntry(QString::fromLatin1(levels[i % 4]), QString::fromLatin1(loggers[(i / 3) % 4]),
                        messages[i % 6].contains(QLatin1String("%1")) ? messages[i % 6].arg(i)
                                                                      : messages[i % 6],
                        bench::lineStamp(i, QStringLiteral("2024-05-07 13:%1:%2.%3")));
    });
}

double runProcess(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (output != nullptr)
        *output = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        std::printf("%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    return seconds;
}

QCoro::Task<> run(QCoreApplication *app) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.log"));
    const qint64 bytes = generate(path);
    if (bytes <= 0) {
        std::printf("could not write %s\n", qPrintable(path));
        app->exit(1);
        co_return;
    }
    const double mb = double(bytes) / (1 << 20);
    std::printf("file: %.1f MB\n", mb);

    // Python: json.loads per line, timed inside the interpreter (start-up not counted).
    const QString python = QStringLiteral("import json,sys,time\n"
                                          "t=time.perf_counter()\n"
                                          "n=0\n"
                                          "with open(sys.argv[1],encoding='utf-8') as f:\n"
                                          "    for line in f:\n"
                                          "        line=line.strip()\n"
                                          "        if line:\n"
                                          "            json.loads(line); n+=1\n"
                                          "print(time.perf_counter()-t, n)\n");

    const QString empty = dir.filePath(QStringLiteral("empty.log"));
    QFile(empty).open(QIODevice::WriteOnly);

    std::vector<double> ours, peer, wholeWc, startUpWc, decodeAll, firstScreen, again;
    qint64 maxGapMs = 0;
    qsizetype count = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Ours, with the event loop watched while the workers read and while the entries go.
        QElapsedTimer gap;
        gap.start();
        qint64 worst = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, &ticker,
                         [&gap, &worst] { worst = std::max(worst, gap.restart()); });
        ticker.start();
        QElapsedTimer timer;
        timer.start();
        {
            const LogEntries entries = co_await LogManager::readLogEntries(path);
            ours.push_back(timer.nsecsElapsed() / 1e9);
            count = entries.size();

            // What a view shows first, then every text of every entry (not part of the read).
            timer.restart();
            qsizetype chars = 0;
            for (qsizetype i = 0; i < std::min<qsizetype>(count, 50); ++i)
                chars += entries.at(i).msg.size();
            firstScreen.push_back(timer.nsecsElapsed() / 1e9);
            {
                timer.restart();
                const QList<LogEntry> all = entries.toList();
                decodeAll.push_back(timer.nsecsElapsed() / 1e9);
                chars += all.size();
            }
            if (chars == 0)
                std::printf("nothing decoded\n");
            gap.restart(); // decoding (and freeing) everything above ran on this thread on purpose
        }                  // the entries are released here, on the event loop
        co_await QCoro::sleepFor(std::chrono::milliseconds(20)); // let the ticker see the release
        ticker.stop();
        maxGapMs = std::max(maxGapMs, worst);
        std::printf("round %d: read %.3f s, longest pause of the event loop %lld ms\n", round + 1,
                    ours.back(), static_cast<long long>(worst));

        // For reading the figures only: the same read once more at once. On a virtual machine
        // that hands freed memory back to its host, the first read of a round (after the
        // seconds of Python) pays for new memory that this one finds ready.
        timer.restart();
        {
            const LogEntries entries = co_await LogManager::readLogEntries(path);
            again.push_back(timer.nsecsElapsed() / 1e9);
        }

        // The baselines right after, so each round compares like with like on a busy machine.
        const double startUp = runProcess(QStringLiteral("wc"), {QStringLiteral("-l"), empty});
        const double whole = runProcess(QStringLiteral("wc"), {QStringLiteral("-l"), path});
        wholeWc.push_back(whole);
        startUpWc.push_back(startUp);
        QByteArray out;
        runProcess(QStringLiteral("python3"), {QStringLiteral("-c"), python, path}, &out);
        peer.push_back(out.split(' ').first().toDouble());
        std::printf("         read again at once %.3f s\n", again.back());
        std::printf("         wc -l %.3f s (start-up %.3f s), python %.3f s\n", whole, startUp, peer.back());
    }

    // wc's start-up, the median over the rounds, is taken off each of its times.
    const double startUp = median(startUpWc);
    std::vector<double> floor, vsPython, vsFloor;
    for (int round = 0; round < kRounds; ++round) {
        floor.push_back(std::max(wholeWc[size_t(round)] - startUp, 1e-6));
        vsPython.push_back(peer[size_t(round)] / ours[size_t(round)]);
        vsFloor.push_back(ours[size_t(round)] / floor.back());
    }
    const double oursMbs = mb / median(ours);
    const double peerMbs = mb / median(peer);
    const double floorMbs = mb / median(floor);
    std::printf("entries: %lld\n", static_cast<long long>(count));
    std::printf("medians: readLogEntries %.0f MB/s (%.3f s), python json.loads %.0f MB/s, wc -l %.0f MB/s\n",
                oursMbs, median(ours), peerMbs, floorMbs);
    std::printf("not in the figures: the read repeated at once, median %.3f s (%.2f x wc -l)\n",
                median(again), median(again) / median(floor));
    std::printf("afterwards: the first 50 entries decoded in %.3f ms, all entries in %.3f s (%.0f MB/s)\n",
                median(firstScreen) * 1e3, median(decodeAll), mb / median(decodeAll));
    std::printf("ratios are the medians of each round's ratio\n");
    figure("logs.read_mb_per_s", oursMbs, "MB/s", ">=", 0);
    figure("logs.read_vs_python", median(vsPython), "x", ">=", 5);
    figure("logs.wc_vs_read", median(vsFloor), "x", "<=", 4);
    figure("logs.event_loop_max_gap", double(maxGapMs), "ms", "<=", 100);
    app->exit(0);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [&app] { run(&app); });
    return app.exec();
}
