// Start-up of the client against the floor (startup_floor: the same Qt, one window, one Text):
// time from process start to the splash's first frame and to the home page, resident memory
// after an idle time, CPU use while the window is hidden, and CPU use while the window is
// visible and unchanging on the home page: node stopped, online, and reconnecting (the local
// network stopped under a running node). The visible figures come from bench_client, the
// client with a driver on its standard input that presses Start and reports the node's state. Times are taken
// by this program's clock, from just before the process is started to the moment its mark line arrives
// (HALVO_STARTUP_MARKS=1). Several runs each, medians quoted; the first run of each program
// only warms the caches.
//
// Last, the CPU of the home page while its notice strip scrolls a text notice (no banner dialog
// over it), and of the same client once its window is taken off the screen as the tray's hide
// does, where nothing may animate.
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

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

QString binDir;

using bench::median;

void info(const char *format, double a, double b = 0) {
    std::printf(format, a, b);
    std::fflush(stdout);
}

// A program started with the marks on; the moments its mark lines arrived, in ms.
class Marked {
public:
    Marked(const QString &program, const QProcessEnvironment &env) {
        _process.setProgram(program);
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("HALVO_STARTUP_MARKS"), QStringLiteral("1"));
        _process.setProcessEnvironment(e);
        // The client keeps its node's storage under its working directory: the temporary home.
        _process.setWorkingDirectory(env.value(QStringLiteral("HOME"), QDir::tempPath()));
        _process.setStandardOutputFile(QProcess::nullDevice());
        _process.setReadChannel(QProcess::StandardError);
        _clock.start();
        _process.start();
    }
    ~Marked() { stop(); }

    bool started() { return _process.waitForStarted(10000); }
    // Forgets the marks seen so far, so that the next wait sees only a new one.
    void forgetMarks() {
        while (_process.canReadLine())
            _process.readLine();
        _marks.clear();
    }
    void send(const QByteArray &line) {
        _process.write(line + '\n');
        _process.waitForBytesWritten(1000);
    }
    qint64 pid() const { return _process.processId(); }

    // Waits for the mark; its arrival in ms after the start, or nothing.
    std::optional<double> waitMark(const QByteArray &name, int timeoutMs = 60000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (_process.canReadLine()) {
                const QByteArray line = _process.readLine().trimmed();
                if (line.startsWith("mark ")) {
                    const QList<QByteArray> parts = line.split(' ');
                    if (parts.size() >= 2)
                        _marks.append({parts[1], double(_clock.nsecsElapsed()) / 1e6});
                }
            }
            for (const auto &mark : _marks)
                if (mark.first == name)
                    return mark.second;
            if (_process.state() == QProcess::NotRunning)
                return std::nullopt;
            _process.waitForReadyRead(50);
        }
        return std::nullopt;
    }

    // Reads and drops what the program printed, so that it never waits on a full pipe.
    void drain() {
        _process.waitForReadyRead(0);
        _process.readAllStandardError();
    }

    void stop() {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

private:
    QProcess _process;
    QElapsedTimer _clock;
    QList<QPair<QByteArray, double>> _marks;
};

// Resident memory in MB (VmRSS of /proc/<pid>/status).
double residentMb(qint64 pid) {
    const long kb = bench::residentKb(std::to_string(pid));
    return kb < 0 ? 0 : kb / 1024.0;
}

// CPU seconds the process has used (utime + stime of /proc/<pid>/stat).
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields from the third on: utime is the 14th, stime the 15th of the whole line.
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Takes every mapped top-level window of the process off the screen, as the tray's hide does.
int hideWindowsOf(qint64 pid) {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    int hidden = 0;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (pidAtom != None && XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data != nullptr) {
                const unsigned long owner = items == 1 ? *reinterpret_cast<unsigned long *>(data) : 0;
                XFree(data);
                XWindowAttributes attributes;
                if (qint64(owner) == pid && XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable) {
                    XUnmapWindow(display, children[i]);
                    ++hidden;
                }
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return hidden;
}

int freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A local network for the client, with the client's assets pointed at it.
struct Devnet {
    QTemporaryDir dir;
    QProcess process;
    QString assets;
    int port = 0;

    // A POST to one of the network's control routes; true when it answered with code 0.
    bool control(const QByteArray &path, const QByteArray &body) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (!socket.waitForConnected(5000))
            return false;
        socket.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                     body);
        socket.waitForBytesWritten(5000);
        QByteArray reply;
        QDeadlineTimer deadline(5000);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket.waitForReadyRead(100);
            reply += socket.readAll();
        }
        reply += socket.readAll();
        return reply.contains("\"code\":0");
    }

    bool start() {
        port = freePort();
        assets = dir.filePath(QStringLiteral("assets"));
        QProcess copy;
        copy.start(QStringLiteral("cp"),
                   {QStringLiteral("-r"), QDir(binDir).filePath(QStringLiteral("assets")), assets});
        copy.waitForFinished();
        const QString devnet = QDir(binDir).filePath(QStringLiteral("halvo-devnet"));
        QProcess emitAssets;
        emitAssets.start(devnet, {QStringLiteral("--port"), QString::number(port),
                                  QStringLiteral("--emit-assets"), assets});
        emitAssets.waitForFinished();
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        process.start(devnet, {QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"),
                               dir.filePath(QStringLiteral("data"))});
        process.setReadChannel(QProcess::StandardOutput);
        QDeadlineTimer deadline(15000);
        QByteArray out;
        while (!out.contains("listening on") && !deadline.hasExpired()) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        return out.contains("listening on");
    }
    void stop() {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    ~Devnet() {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
};

} // namespace

int main(int argc, char *argv[]) {
    // Without a display, run again on a virtual one.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("BENCH_STARTUP_XVFB")) {
        qputenv("BENCH_STARTUP_XVFB", "1");
        std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                 const_cast<char *>("-s"), const_cast<char *>("-screen 0 1280x840x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::fprintf(stderr, "no display, and xvfb-run could not be started\n");
        return 1;
    }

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

    Devnet devnet;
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
    devnet.control("/control/ads", "{\"reset\":true}"); // the seed lists again for the states below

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
    const double onlineCpu = visibleCpu("node online");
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
