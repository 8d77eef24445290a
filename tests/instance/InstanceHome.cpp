/*
 * Gives each test its own throwaway home directory and starts the program under test inside it,
 * either in the background (launch, kept until the home is destroyed) or to its end (run). Every
 * start gets the same variables from environment: HOME and the XDG folders under the temporary
 * directory, plus the runtime folder that the constructor creates. Background processes merge both
 * channels into one. output keeps what it has read in a property on the process, so output and
 * waitForLine always see everything printed so far, not just the newest bytes.
 */
#include "InstanceHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

InstanceHome::InstanceHome(QString assetsDir) : _assets(std::move(assetsDir)) {
    QDir().mkpath(runtimeDir());
    // The runtime folder is made owner-only (0700), so other users cannot reach what the instance
    // creates there.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

InstanceHome::~InstanceHome() {
    // Each process still running gets 15 s to end on SIGTERM, then is killed and given 5 s more;
    // processes that already ended are skipped.
    for (auto &process : _processes) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(15000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
}

QProcessEnvironment InstanceHome::environment(const QProcessEnvironment &extra) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = _home.path();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("HALVO_ASSETS_DIR"), _assets);
    // Frequent heartbeats: the node is online soon after it registers.
    env.insert(QStringLiteral("HALVO_ENGINE_HEARTBEAT_MS"), QStringLiteral("300"));
    // Nothing to show on: the headless node and the command line need no display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Applied last, so entries in extra override the defaults above, e.g.
    // QT_QPA_PLATFORM=offscreen after its removal.
    env.insert(extra);
    return env;
}

QString InstanceHome::program() {
    // A non-empty HALVO_BIN_DIR takes precedence over the test binary's own folder.
    QString dir = qEnvironmentVariable("HALVO_BIN_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return QDir(dir).filePath(QStringLiteral("halvo_network"));
}

QProcess *InstanceHome::launch(const QStringList &args, const QProcessEnvironment &extra) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment(extra));
    process->setWorkingDirectory(_home.path());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program(), args);
    // The process is tracked even if it failed to start; it is then NotRunning, so waitForLine
    // returns false for it.
    process->waitForStarted(10000);
    // The home keeps ownership; the returned pointer stays valid until the home is destroyed.
    _processes.push_back(std::move(process));
    return _processes.back().get();
}

InstanceHome::Result InstanceHome::run(const QStringList &args, int limitMs,
                                       const QProcessEnvironment &extra) {
    QProcess process;
    process.setProcessEnvironment(environment(extra));
    process.setWorkingDirectory(_home.path());
    process.start(program(), args);
    Result result;
    // On a failed start or a run past limitMs, the result keeps exit -1 and sets only err.
    if (!process.waitForStarted(10000) || !process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = "did not end in time";
        return result;
    }
    result.exit = process.exitCode();
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray InstanceHome::output(QProcess *process) {
    // readAll drains the buffer, so each call appends the new bytes to the stored property;
    // reading the process elsewhere would leave those bytes out of output.
    QByteArray all = process->property("collected").toByteArray() + process->readAll();
    process->setProperty("collected", all);
    return all;
}

bool InstanceHome::waitForLine(QProcess *process, const QByteArray &marker, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    // Polls in 200 ms steps; the marker is checked before the state, so a line printed just before
    // exit still counts.
    while (!output(process).contains(marker)) {
        if (process->state() == QProcess::NotRunning || timer.elapsed() > limitMs)
            return false;
        process->waitForReadyRead(200);
    }
    return true;
}
