// Start-up of the client against the floor (startup_floor: the same Qt, one window, one Text):
// time from process start to the splash's first frame and to the home page, resident memory
// after an idle time, CPU use while the window is hidden, and CPU use while the window is
// visible and unchanging on the home page: node stopped, online, and reconnecting (the local
// network stopped under a running node), with the network's seed banners, so the online figure is
// the dashboard under the banner dialog with its carousel sliding. The visible figures come from
// bench_client, the client with a driver on its standard input that presses Start and reports the node's
// state. Times are taken by this program's clock, from just before the process is started to the moment its
// mark line arrives (HALVO_STARTUP_MARKS=1). Several runs each, medians quoted; the first run of each program
// only warms the caches.
//
// Last, the CPU of the home page while its notice strip scrolls a text notice (no banner dialog
// over it), and of the same client once its window is taken off the screen as the tray's hide
// does, where nothing may animate.
// The frames and repainted pixels behind these figures, per state and against a bare window
// moving the notice line alone: bench_dashboard.
//
// Usage: bench_startup [--idle SECONDS (60)] [--runs N (5)] [--cpu SECONDS (10)]
//                     [--visible SECONDS (60), per state of the visible window]
//                     [--notices SECONDS (30), visible and hidden each] [--notices-only]
// A quick run: bench_startup --runs 1 --idle 5 --cpu 5 --visible 10 --notices 10
// Needs an X display; without one it runs itself again under xvfb-run. The client talks to a
// local network (halvo-devnet on a free port) and keeps its files in a temporary home.
#include "BenchCommon.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

// Last: it brings the X11 headers and their macros.
#include "ClientProcess.h"

namespace {

QString binDir;

using bench::cpuSeconds;
using bench::Devnet;
using bench::hideWindowsOf;
using bench::Marked;
using bench::median;
using bench::residentMb;

void info(const char *format, double a, double b = 0) {
    std::printf(format, a, b);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    bench::needDisplay(argc, argv, "BENCH_STARTUP_XVFB");

    QCoreApplication app(argc, argv);
    binDir = QCoreApplication::applicationDirPath();
    int idleSeconds = 60, runs = 5, cpuWindow = 10, visibleSeconds = 60, noticeSeconds = 30;
    const QStringList args = app.arguments();
    const bool noticesOnly = args.contains(QStringLiteral("--notices-only"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--idle"))
            idleSeconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--cpu"))
            cpuWindow = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--visible"))
            visibleSeconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--notices"))
            noticeSeconds = std::max(1, args[i + 1].toInt());
    }

    Devnet devnet(binDir);
    if (!devnet.start()) {
        std::fprintf(stderr, "halvo-devnet did not start\n");
        return 1;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("HALVO_ASSETS_DIR"), devnet.assets);
    const QString client = QDir(binDir).filePath(QStringLiteral("halvo_network"));
    const QString floor = QDir(binDir).filePath(QStringLiteral("startup_floor"));

    // The home page with a scrolling text notice, then hidden: bench_client marks
    // "notice-shown" once the strip holds the text notice.
    auto noticeCpu = [&]() -> std::optional<std::pair<double, double>> {
        // No banners (so no dialog over the page); a text notice wider than the strip's lane but
        // within one line of 850 pixels, so that it scrolls endlessly, in both languages.
        const QByteArray text =
            "The 4th testnet is open: bind your identity code on the binding page to claim "
            "rewards for every online hour.";
        const QByteArray notices =
            "[{\"id\":21,\"is_text\":true,\"redirect_url\":\"\",\"desc\":\"" + text + "\"}]";
        if (!devnet.control("/control/ads", "{\"reset\":true,\"banners\":[],\"notices_en\":" + notices +
                                                ",\"notices_cn\":" + notices + "}")) {
            std::fprintf(stderr, "the local network did not take the notices\n");
            return std::nullopt;
        }
        QTemporaryDir noticeHome;
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("HOME"), noticeHome.path());
        e.insert(QStringLiteral("XDG_DATA_HOME"), noticeHome.filePath(QStringLiteral(".local/share")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), noticeHome.filePath(QStringLiteral(".config")));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), noticeHome.filePath(QStringLiteral(".cache")));
        Marked n(QDir(binDir).filePath(QStringLiteral("bench_client")), e);
        if (!n.started() || !n.waitMark("notice-shown", 60000)) {
            std::fprintf(stderr, "the notice strip did not show a text notice\n");
            return std::nullopt;
        }
        auto measure = [&n](int seconds) {
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 3000) {
                n.drain();
                QThread::msleep(200);
            }
            const double start = cpuSeconds(n.pid());
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < seconds * 1000LL) {
                n.drain();
                QThread::msleep(200);
            }
            return (cpuSeconds(n.pid()) - start) / (double(clock.elapsed()) / 1000.0) * 100.0;
        };
        const double visible = measure(noticeSeconds);
        std::printf("client visible, text notice scrolling, over %d s: %.2f %% of a core\n", noticeSeconds,
                    visible);
        const int taken = hideWindowsOf(n.pid());
        const double hidden = measure(noticeSeconds);
        std::printf("client hidden (%d windows taken off), text notice, over %d s: %.2f %% of a core\n",
                    taken, noticeSeconds, hidden);
        std::fflush(stdout);
        return std::make_pair(visible, hidden);
    };
    if (noticesOnly) {
        const auto notice = noticeCpu();
        if (!notice)
            return 1;
        bench::figure("startup.notice_visible_cpu_percent", notice->first, "%", "<", 3);
        bench::figure("startup.notice_hidden_cpu_percent", notice->second, "%", "<", 1);
        return 0;
    }

    std::vector<double> floorFrames, splashFrames, homeShown;
    for (int run = 0; run <= runs; ++run) {
        {
            Marked f(floor, env);
            const auto frame = f.started() ? f.waitMark("first-frame") : std::nullopt;
            if (!frame) {
                std::fprintf(stderr, "the floor program showed no frame\n");
                return 1;
            }
            if (run > 0)
                floorFrames.push_back(*frame);
        }
        {
            Marked c(client, env);
            const auto splash = c.started() ? c.waitMark("splash-frame") : std::nullopt;
            const auto shown = splash ? c.waitMark("home-shown") : std::nullopt;
            if (!splash || !shown) {
                std::fprintf(stderr, "the client showed no %s\n", splash ? "home page" : "splash");
                return 1;
            }
            if (run > 0) {
                splashFrames.push_back(*splash);
                homeShown.push_back(*shown);
            }
        }
    }
    const double floorMs = median(floorFrames);
    info("floor first frame %.1f ms, ", floorMs);
    info("client splash frame %.1f ms, home shown %.1f ms\n", median(splashFrames), median(homeShown));

    // Memory after the idle time, both programs side by side; then the client hidden.
    Marked f(floor, env);
    Marked c(client, env);
    if (!f.started() || !c.started() || !f.waitMark("first-frame") || !c.waitMark("home-shown")) {
        std::fprintf(stderr, "the idle run did not start\n");
        return 1;
    }
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < idleSeconds * 1000LL) {
        f.drain();
        c.drain();
        QThread::msleep(200);
    }
    const double floorMb = residentMb(f.pid());
    const double clientMb = residentMb(c.pid());
    info("resident after %.0f s idle: floor %.1f MB, ", idleSeconds, floorMb);
    info("client %.1f MB\n", clientMb, 0);

    info("client CPU used so far: %.2f s\n", cpuSeconds(c.pid()));
    const int hidden = hideWindowsOf(c.pid());
    QThread::sleep(2);
    c.drain();
    const double before = cpuSeconds(c.pid());
    QElapsedTimer window;
    window.start();
    while (window.elapsed() < cpuWindow * 1000LL) {
        c.drain();
        QThread::msleep(200);
    }
    const double cpuPercent = (cpuSeconds(c.pid()) - before) / (double(window.elapsed()) / 1000.0) * 100.0;
    info("client hidden (%.0f windows taken off the screen): %.2f %% of a core\n", hidden, cpuPercent);

    c.stop();
    f.stop();

    const auto notice = noticeCpu();
    if (!notice)
        return 1;
    // The seed lists again for the states below: with banners, so the banner dialog opens over the
    // dashboard at the client's first banner check and stays open (no one closes it); the online
    // figure is the dashboard under that dialog, its carousel sliding. bench_dashboard measures the
    // same dashboard online without banners beside it.
    devnet.control("/control/ads", "{\"reset\":true}");

    // The visible window, unchanging, in each state of the node.
    const QString driven = QDir(binDir).filePath(QStringLiteral("bench_client"));
    Marked d(driven, env);
    if (!d.started() || !d.waitMark("home-shown")) {
        std::fprintf(stderr, "the driven client did not start\n");
        return 1;
    }
    auto visibleCpu = [&](const char *state) {
        // A few seconds for the state's first frames and chores, then the measured time.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 5000) {
            d.drain();
            QThread::msleep(200);
        }
        const double start = cpuSeconds(d.pid());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < visibleSeconds * 1000LL) {
            d.drain();
            QThread::msleep(200);
        }
        const double percent = (cpuSeconds(d.pid()) - start) / (double(clock.elapsed()) / 1000.0) * 100.0;
        std::printf("client visible, %s, over %d s: %.2f %% of a core\n", state, visibleSeconds, percent);
        std::fflush(stdout);
        return percent;
    };
    const double stoppedCpu = visibleCpu("node stopped");
    d.send("start");
    if (!d.waitMark("node-online", 180000)) {
        std::fprintf(stderr, "the node did not come online\n");
        return 1;
    }
    const double onlineCpu = visibleCpu("node online, banner dialog open (the network's seed banners)");
    d.forgetMarks();
    devnet.stop();
    if (!d.waitMark("node-reconnecting", 300000)) {
        std::fprintf(stderr, "the node did not lose the network\n");
        return 1;
    }
    const double reconnectingCpu = visibleCpu("node reconnecting");

    bench::figure("startup.first_frame_vs_floor", median(splashFrames) / floorMs, "x", "<=", 1.5);
    bench::figure("startup.home_vs_floor", median(homeShown) / floorMs, "x", "<=", 3);
    bench::figure("startup.memory_vs_floor", floorMb > 0 ? clientMb / floorMb : 0, "x", "<=", 2);
    bench::figure("startup.hidden_cpu_percent", cpuPercent, "%", "<", 1);
    bench::figure("startup.visible_stopped_cpu_percent", stoppedCpu, "%", "<", 3);
    bench::figure("startup.visible_online_cpu_percent", onlineCpu, "%", "<", 3);
    bench::figure("startup.visible_reconnecting_cpu_percent", reconnectingCpu, "%", "<", 5);
    bench::figure("startup.notice_visible_cpu_percent", notice->first, "%", "<", 3);
    bench::figure("startup.notice_hidden_cpu_percent", notice->second, "%", "<", 1);
    return 0;
}
