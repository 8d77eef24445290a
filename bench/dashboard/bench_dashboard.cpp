// What the client's window costs while a member looks at it, in the states a member lives with:
// online (the network's own notices, no banner), online with a text notice scrolling in the notice
// strip, stopped with the notice scrolling, the same client once its window is taken off the
// screen as the tray's hide does, and online with the banner dialog open over the dashboard (as
// at a run's first banner check, until the member closes it). For each state: the CPU the client used (% of
// one core), the frames its window drew a second, the pixels its scene repainted a second, the ticks of
// its animation clock, the CPU its renderer spent drawing (ms a second: painting alone), and the CPU of the
// window's own thread (drawing, the scene's animations, bindings and timers): neither counts the engine's
// threads, which the process's CPU does. The baseline, measured in the same
// run, is startup_floor --marquee: a bare window of the same size and renderer with nothing in it but the
// notice line stepping at 30 px/s; each state's CPU is also given as a ratio to it.
//
// Frames, repainted pixels and ticks do not depend on how loaded the machine is (a starved
// machine only draws fewer); CPU does, somewhat, and its ratio to the floor less so, as both
// programs share the machine. The node's engine runs inside the client, so a state with the
// node online also counts the engine's own work (registration, stored data), which comes and goes. The client
// is bench_client (the client with a driver on its standard input): "start" presses Start, "frames" reads its
// counts.
//
// Usage: bench_dashboard [--seconds N (30), per state] [--settle N (4)]
// Needs an X display; without one it runs itself again under xvfb-run.
#include "BenchCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

// Last: it brings the X11 headers and their macros.
#include "ClientProcess.h"

namespace {

using bench::cpuSeconds;
using bench::Devnet;
using bench::Marked;

struct Sample {
    double cpuPercent = 0;
    double framesPerSecond = 0;
    double kpxPerSecond = 0; // thousands of pixels repainted a second
    double ticksPerSecond = 0;
    double drawingMsPerSecond = 0;  // CPU ms the renderer spent drawing, a second
    double windowThreadPercent = 0; // CPU of the window's own thread, % of a core
};

// CPU seconds each thread of the process has used, summed by thread name (/proc/<pid>/task).
std::map<QByteArray, double> threadSeconds(qint64 pid) {
    std::map<QByteArray, double> seconds;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (open < 0 || close < open || fields.size() < 13)
            continue;
        seconds[text.mid(open + 1, close - open - 1)] +=
            (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

// The threads that used at least 0.1 % of a core between two looks, busiest first.
void printThreads(const std::map<QByteArray, double> &before, const std::map<QByteArray, double> &after,
                  double elapsed) {
    std::vector<std::pair<double, QByteArray>> busy;
    for (const auto &[name, seconds] : after) {
        const auto was = before.find(name);
        const double percent = (seconds - (was == before.end() ? 0 : was->second)) / elapsed * 100.0;
        if (percent >= 0.1)
            busy.emplace_back(percent, name);
    }
    std::sort(busy.rbegin(), busy.rend());
    std::printf("  by thread:");
    for (const auto &[percent, name] : busy)
        std::printf(" %s %.2f %%", name.constData(), percent);
    std::printf("\n");
}

// Reads and drops the program's output for `ms`.
void idle(Marked &program, qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        program.drain();
        QThread::msleep(200);
    }
}

// The counts since the last "frames", or nothing.
std::optional<std::vector<double>> counts(Marked &client) {
    client.send("frames");
    const auto line = client.waitLine("frames ");
    if (!line)
        return std::nullopt;
    const QList<QByteArray> parts = line->split(' ');
    if (parts.size() < 6)
        return std::nullopt;
    return std::vector<double>{parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble(),
                               parts[4].toDouble(), parts[5].toDouble()};
}

// One state: a few seconds for its first frames and chores, then `seconds` measured.
std::optional<Sample> measure(Marked &program, const char *state, int settle, int seconds, bool counted) {
    idle(program, settle * 1000LL);
    if (counted && !counts(program))
        return std::nullopt;
    const double start = cpuSeconds(program.pid());
    const auto threadsBefore = threadSeconds(program.pid());
    QElapsedTimer clock;
    clock.start();
    idle(program, seconds * 1000LL);
    Sample sample;
    const double elapsed = double(clock.elapsed()) / 1000.0;
    sample.cpuPercent = (cpuSeconds(program.pid()) - start) / elapsed * 100.0;
    if (counted) {
        const auto c = counts(program);
        if (!c)
            return std::nullopt;
        sample.framesPerSecond = (*c)[0] / elapsed;
        sample.kpxPerSecond = (*c)[1] / 1000.0 / elapsed;
        sample.ticksPerSecond = (*c)[2] / elapsed;
        sample.drawingMsPerSecond = (*c)[3] / 1000.0 / elapsed;
        sample.windowThreadPercent = (*c)[4] / 10000.0 / elapsed;
    }
    if (counted)
        std::printf(
            "%s, over %d s: %.2f %% of a core, %.1f frames/s, %.0f kpx/s repainted, %.1f clock ticks/s, "
            "%.2f ms/s drawing, window thread %.2f %% of a core\n",
            state, seconds, sample.cpuPercent, sample.framesPerSecond, sample.kpxPerSecond,
            sample.ticksPerSecond, sample.drawingMsPerSecond, sample.windowThreadPercent);
    else
        std::printf("%s, over %d s: %.2f %% of a core\n", state, seconds, sample.cpuPercent);
    printThreads(threadsBefore, threadSeconds(program.pid()), elapsed);
    std::fflush(stdout);
    return sample;
}

QProcessEnvironment homeIn(const QProcessEnvironment &base, const QTemporaryDir &home) {
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    return env;
}

bool startNode(Marked &client) {
    client.send("start");
    if (client.waitMark("node-online", 180000))
        return true;
    std::fprintf(stderr, "the node did not come online\n");
    return false;
}

} // namespace

int main(int argc, char *argv[]) {
    bench::needDisplay(argc, argv, "BENCH_DASHBOARD_XVFB");

    QCoreApplication app(argc, argv);
    const QString binDir = QCoreApplication::applicationDirPath();
    int seconds = 30, settle = 4;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--settle"))
            settle = std::max(0, args[i + 1].toInt());
    }

    Devnet devnet(binDir);
    if (!devnet.start()) {
        std::fprintf(stderr, "halvo-devnet did not start\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HALVO_ASSETS_DIR"), devnet.assets);
    const QString client = QDir(binDir).filePath(QStringLiteral("bench_client"));

    // The baseline: the notice line alone in a bare window.
    QTemporaryDir floorHome;
    Marked floor(QDir(binDir).filePath(QStringLiteral("startup_floor")), homeIn(env, floorHome),
                 {QStringLiteral("--marquee")});
    if (!floor.started() || !floor.waitMark("first-frame")) {
        std::fprintf(stderr, "the floor program showed no frame\n");
        return 1;
    }
    const auto floorSample = measure(floor, "floor: the notice line alone", settle, seconds, false);
    floor.stop();

    // A text notice wider than the strip's lane but within one line, so that it scrolls endlessly.
    const QByteArray text = "The 4th testnet is open: bind your identity code on the binding page to claim "
                            "rewards for every online hour.";
    const QByteArray notices =
        "[{\"id\":21,\"is_text\":true,\"redirect_url\":\"\",\"desc\":\"" + text + "\"}]";
    if (!devnet.control("/control/ads", "{\"reset\":true,\"banners\":[],\"notices_en\":" + notices +
                                            ",\"notices_cn\":" + notices + "}")) {
        std::fprintf(stderr, "the local network did not take the notices\n");
        return 1;
    }
    QTemporaryDir noticeHome;
    std::optional<Sample> stoppedNotice, onlineNotice, hidden, online;
    {
        Marked c(client, homeIn(env, noticeHome));
        if (!c.started() || !c.waitMark("notice-shown", 60000)) {
            std::fprintf(stderr, "the notice strip did not show a text notice\n");
            return 1;
        }
        stoppedNotice = measure(c, "visible, node stopped, notice scrolling", settle, seconds, true);
        if (!startNode(c))
            return 1;
        onlineNotice = measure(c, "visible, node online, notice scrolling", settle, seconds, true);
        const int taken = bench::hideWindowsOf(c.pid());
        std::printf("(%d windows taken off the screen)\n", taken);
        hidden = measure(c, "hidden, node online, notice", settle, seconds, true);
    }

    // Online with the network's own notices (a text that fits its lane, then a picture) and no
    // banners, so that no banner dialog covers the dashboard; then, for the record, with the
    // network's banners too: the banner dialog over the dashboard, its carousel sliding every 3 s.
    std::optional<Sample> banners;
    for (const bool withBanners : {false, true}) {
        devnet.control("/control/ads", withBanners ? "{\"reset\":true}" : "{\"reset\":true,\"banners\":[]}");
        QTemporaryDir home;
        Marked c(client, homeIn(env, home));
        if (!c.started() || !c.waitMark("home-shown", 60000) || !startNode(c))
            return 1;
        (withBanners ? banners : online) =
            measure(c, withBanners ? "visible, node online, banner dialog open" : "visible, node online",
                    settle, seconds, true);
    }
    if (!floorSample || !stoppedNotice || !onlineNotice || !hidden || !online || !banners) {
        std::fprintf(stderr, "a state could not be measured\n");
        return 1;
    }

    const double floorCpu = std::max(0.01, floorSample->cpuPercent);
    // Targets: the dashboard draws at most its animation clock's 12.5 frames a second (a little
    // more for the odd change of a figure), a hidden window nothing; the banner dialog's slide is
    // smooth, so more frames while it is open. CPU under 2 % of a core leaves room under 3 %.
    struct Row {
        const char *name;
        const Sample &sample;
        double frames, kpx, vsFloor, cpu;
    };
    const Row rows[] = {{"online", *online, 13, 800, 3, 2},
                        {"online_notice", *onlineNotice, 13, 800, 3, 2},
                        {"stopped_notice", *stoppedNotice, 13, 300, 2, 2},
                        {"hidden", *hidden, 0.5, 5, 0.5, 0.5},
                        {"online_banner_dialog", *banners, 20, 2000, 4, 3}};
    for (const Row &row : rows) {
        const std::string name = std::string("dashboard.") + row.name;
        bench::figure((name + "_frames_per_s").c_str(), row.sample.framesPerSecond, "/s", "<=", row.frames);
        bench::figure((name + "_repaint_kpx_per_s").c_str(), row.sample.kpxPerSecond, "kpx/s", "<=", row.kpx);
        bench::figure((name + "_cpu_vs_floor").c_str(), row.sample.cpuPercent / floorCpu, "x",
                      "<=", row.vsFloor);
        bench::figure((name + "_cpu_percent").c_str(), row.sample.cpuPercent, "%", "<", row.cpu);
    }
    // The drawing under the banner dialog against the same dashboard without it, both online, in
    // the same run: the dialog's slides and the dashboard's animations seen through its dimmed
    // layer cost their own pictures, not the whole stack beneath them again.
    bench::figure("dashboard.online_banner_dialog_window_thread_vs_online",
                  banners->windowThreadPercent / std::max(0.01, online->windowThreadPercent), "x", "<=", 2);
    bench::figure("dashboard.online_banner_dialog_drawing_vs_online",
                  banners->drawingMsPerSecond / std::max(0.01, online->drawingMsPerSecond), "x", "<=", 2);
    return 0;
}
