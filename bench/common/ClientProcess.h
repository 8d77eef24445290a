#pragma once

// For the benchmarks that run the client as a process of its own and watch it from outside: the
// client started with its marks on (and its driver's replies read), its CPU time and memory from
// /proc, its windows taken off the X screen as the tray's hide does, and a local network for it.
#include "BenchCommon.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <unistd.h>

namespace bench {

// A program started with the marks on; the moments its mark lines arrived, in ms.
class Marked {
public:
    Marked(const QString &program, const QProcessEnvironment &env, const QStringList &arguments = {}) {
        _process.setProgram(program);
        _process.setArguments(arguments);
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

    // Waits for a line that starts with `prefix` (other than a mark), read after the last one
    // returned; the line, or nothing.
    std::optional<QByteArray> waitLine(const QByteArray &prefix, int timeoutMs = 10000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (_process.canReadLine()) {
                const QByteArray line = _process.readLine().trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            if (_process.state() == QProcess::NotRunning)
                return std::nullopt;
            _process.waitForReadyRead(50);
        }
        return std::nullopt;
    }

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
inline double residentMb(qint64 pid) {
    const long kb = residentKb(std::to_string(pid));
    return kb < 0 ? 0 : kb / 1024.0;
}

// CPU seconds the process has used (utime + stime of /proc/<pid>/stat).
inline double cpuSeconds(qint64 pid) {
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
inline int hideWindowsOf(qint64 pid) {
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

inline int freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A local network for the client, with the client's assets pointed at it.
struct Devnet {
    explicit Devnet(const QString &binDir) : bin(binDir) {}

    QString bin; // where halvo-devnet and the assets are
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
                   {QStringLiteral("-r"), QDir(bin).filePath(QStringLiteral("assets")), assets});
        copy.waitForFinished();
        const QString devnet = QDir(bin).filePath(QStringLiteral("halvo-devnet"));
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

} // namespace bench
