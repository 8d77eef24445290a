#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// The real halvo_network as a child process with a home, a working folder and assets of its
// own. Its output (both channels) is collected for the checks.
class ClientProcess {
public:
    ClientProcess() = default;
    ~ClientProcess();
    ClientProcess(const ClientProcess &) = delete;
    ClientProcess &operator=(const ClientProcess &) = delete;

    static QString program();

    // Starts the client with `assetsDir` and the extra variables; true once it runs.
    bool start(const QString &assetsDir, const QProcessEnvironment &extra);
    // Reads output until a line holding `marker` arrived; false when the program ended first
    // or `limitMs` passed.
    bool waitForLine(const QByteArray &marker, int limitMs);
    // Waits for the end of the program; true when it ended within `limitMs`.
    bool waitForEnd(int limitMs);
    void signal(int signalNumber);
    qint64 pid() const { return _process.processId(); }
    // Its HOME (with the XDG folders below it) and its working folder.
    QString homePath() const { return _home.path(); }
    QString workPath() const { return _work.path(); }

    QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }
    int exitCode() const { return _process.exitCode(); }
    // Everything the program printed so far.
    const QByteArray &output();
    // A sanitizer's or the runtime's report in the output, or empty.
    QByteArray faultReport();

private:
    QTemporaryDir _home;
    QTemporaryDir _work;
    QProcess _process;
    QByteArray _output;
};
