/*
 * Runs the client as a child process, with its HOME, XDG folders and working folder placed in
 * temporary folders of its own. start assembles the environment and waits until the program runs.
 * output() appends what has arrived to _output, and waitForLine, waitForEnd and faultReport all
 * read through it, so output read by one call stays visible to the later ones. The destructor
 * kills a client that is still running.
 */
#include "ClientProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <csignal>

ClientProcess::~ClientProcess() {
    // A client still running when the test ends is killed and waited for, so it does not outlive
    // the test.
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

QString ClientProcess::program() {
    QString dir = qEnvironmentVariable("HALVO_BIN_DIR");
    // Without HALVO_BIN_DIR, the client is expected next to the test binary.
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return QDir(dir).filePath(QStringLiteral("halvo_network"));
}

bool ClientProcess::start(const QString &assetsDir, const QProcessEnvironment &extra) {
    // Either temporary folder may have failed to be created.
    if (!_home.isValid() || !_work.isValid())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = _home.path();
    // The HOME and XDG paths point into the temporary home, so the client never touches the real
    // user's files.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    QDir().mkpath(home + QStringLiteral("/run"));
    // Owner-only access, as the XDG rules require of XDG_RUNTIME_DIR.
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HALVO_ASSETS_DIR"), assetsDir);
    // Frequent heartbeats: the node is online soon after it registers.
    env.insert(QStringLiteral("HALVO_ENGINE_HEARTBEAT_MS"), QStringLiteral("300"));
    // Inserted last, so the caller's variables override the ones above.
    env.insert(extra);
    _process.setProcessEnvironment(env);
    _process.setWorkingDirectory(_work.path());
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.setProgram(program());
    _process.start();
    return _process.waitForStarted(10000);
}

const QByteArray &ClientProcess::output() {
    _output += _process.readAll();
    return _output;
}

bool ClientProcess::waitForLine(const QByteArray &marker, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    // Output is read before the state is checked, so a marker printed just before the program
    // ended is still found.
    while (!output().contains(marker)) {
        if (_process.state() == QProcess::NotRunning || timer.elapsed() > limitMs)
            return false;
        _process.waitForReadyRead(200);
    }
    return true;
}

bool ClientProcess::waitForEnd(int limitMs) {
    const bool ended = _process.state() == QProcess::NotRunning || _process.waitForFinished(limitMs);
    output();
    return ended;
}

void ClientProcess::signal(int signalNumber) {
    // Only a running client: a pid of 0 would name this whole process group.
    const qint64 pid = _process.processId();
    if (_process.state() != QProcess::NotRunning && pid > 0)
        ::kill(static_cast<pid_t>(pid), signalNumber);
}

QByteArray ClientProcess::faultReport() {
    for (const char *marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                               "Segmentation fault", "terminate called", "ThreadSanitizer"}) {
        // Markers are tried in list order. The excerpt starts up to 200 bytes before the match and
        // is at most 3000 bytes long.
        const qsizetype at = output().indexOf(marker);
        if (at >= 0)
            return _output.mid(std::max<qsizetype>(0, at - 200), 3000);
    }
    return {};
}
