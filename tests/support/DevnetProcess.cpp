/*
 * Runs the devnet program as a child process. start() retries startOnce() until the program's
 * first stdout line gives its loopback port. request() and control() reach that port through
 * HttpProbe, and emitAssets() runs the program a second time with --emit-assets and the same port.
 * _port is kept across runs, so emitAssets() is called after start() to write a real port.
 */
#include "DevnetProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

QString DevnetProcess::program() {
    // When the variable is unset or empty, the program is looked up in the test binary's own
    // folder instead.
    QString dir = qEnvironmentVariable("HALVO_BIN_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return QDir(dir).filePath(QStringLiteral("halvo-devnet"));
}

bool DevnetProcess::start(const QStringList &extraArgs) {
    const QStringList args = QStringList{QStringLiteral("--port"), QString::number(_port)} + extraArgs;
    QElapsedTimer timer;
    timer.start();
    // With _port 0 the devnet picks its own port, so one failure is final. With a known port, that
    // same port is retried every 200 ms for up to 20 s, for example while the previous run's
    // socket is still held.
    while (!startOnce(args)) {
        if (_port == 0 || timer.elapsed() > 20000)
            return false;
        QThread::msleep(200);
    }
    return true;
}

bool DevnetProcess::startOnce(const QStringList &args) {
    _process.setProgram(program());
    _process.setArguments(args);
    // The network's own log goes to the test's error output: kept unread in a pipe, it would
    // fill the pipe and stall a long-running network.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The network ends with the test, even when the test crashes: left running, it would hold
    // the test's output open and CTest would wait for it until the test's time limit.
    _process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    _process.start();
    if (!_process.waitForStarted(10000)) {
        _error = _process.errorString();
        return false;
    }
    QByteArray line;
    // Output is collected until a newline arrives, because one read can return a partial line. The
    // regex below is anchored only at the start, so any text after the first line is ignored.
    while (!line.contains('\n')) {
        if (!_process.waitForReadyRead(15000)) {
            _error = QStringLiteral("no \"listening on\" line (the network's own messages are above)");
            _process.waitForFinished(1000);
            return false;
        }
        line += _process.readAllStandardOutput();
    }
    static const QRegularExpression re(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)"));
    const auto m = re.match(QString::fromUtf8(line));
    if (!m.hasMatch()) {
        _error = QStringLiteral("unexpected first line: ") + QString::fromUtf8(line);
        return false;
    }
    _port = m.captured(1).toInt();
    return _port > 0;
}

ProbeReply DevnetProcess::request(const QByteArray &verb, const QString &path, const QByteArray &body) const {
    return _probe.send(verb, base() + path, body);
}

bool DevnetProcess::control(const QString &path, const QByteArray &json) const {
    // With toInt(-1), a reply without a numeric code, or a body that is not JSON, counts as
    // failure rather than as code 0.
    return request("POST", path, json).json().value(QStringLiteral("code")).toInt(-1) == 0;
}

namespace {
bool copyTree(const QString &from, const QString &to) {
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    // Recurses into folders. QFile::copy does not overwrite, so a file already present in the
    // target makes the whole copy fail.
    for (const QFileInfo &entry : source.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}
} // namespace

bool DevnetProcess::clientAssets(const QString &from, const QString &dir) {
    if (!copyTree(from, dir)) {
        _error = QStringLiteral("assets not copied from ") + from;
        return false;
    }
    return emitAssets(dir);
}

bool DevnetProcess::emitAssets(const QString &dir) {
    // A separate short run of the program that only writes files. Its exit code decides success,
    // and its stderr becomes the error text.
    QProcess emitter;
    emitter.start(program(),
                  {QStringLiteral("--port"), QString::number(_port), QStringLiteral("--emit-assets"), dir});
    if (!emitter.waitForFinished(15000) || emitter.exitStatus() != QProcess::NormalExit ||
        emitter.exitCode() != 0) {
        _error = QStringLiteral("assets not emitted: ") + QString::fromUtf8(emitter.readAllStandardError());
        return false;
    }
    return true;
}

void DevnetProcess::stop() {
    if (_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, so the devnet can save its state; it is killed only when it has not exited
    // after 10 s.
    _process.terminate();
    if (!_process.waitForFinished(10000)) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

void DevnetProcess::kill() {
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.kill();
    _process.waitForFinished(5000);
}
