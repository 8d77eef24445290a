#pragma once

#include "HttpProbe.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Starts halvo-devnet on a free loopback port for a test and stops it at the end.
// The program is looked up in HALVO_BIN_DIR (set for every test), else next to the test.
class DevnetProcess {
public:
    DevnetProcess() = default;
    ~DevnetProcess() { stop(); }
    DevnetProcess(const DevnetProcess &) = delete;
    DevnetProcess &operator=(const DevnetProcess &) = delete;

    static QString program();

    // Starts it with the extra arguments on a free port, or, after an earlier start, on that
    // start's port again (a restarted network keeps its address; the port may be held for a
    // moment after the earlier run ended). True once "listening on" was read.
    bool start(const QStringList &extraArgs = {});
    bool running() const { return _process.state() == QProcess::Running; }
    // Writes this devnet's assets (configs/config.toml, client.toml) into `dir`; true on success.
    bool emitAssets(const QString &dir);
    // A client's assets folder pointed at this devnet: the assets of `from` copied into `dir`,
    // then this devnet's configs/config.toml and client.toml written over them.
    bool clientAssets(const QString &from, const QString &dir);
    // SIGTERM, then waits for a clean exit (the state is saved).
    void stop();
    // SIGKILL: the network vanishes at once, saving nothing.
    void kill();

    // One HTTP request to a path of the devnet.
    ProbeReply request(const QByteArray &verb, const QString &path, const QByteArray &body = {}) const;
    // POST of a JSON body to a control path; true when the devnet answered code 0.
    bool control(const QString &path, const QByteArray &json) const;

    int port() const { return _port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    QString errorText() const { return _error; }

private:
    bool startOnce(const QStringList &args);

    QProcess _process;
    mutable HttpProbe _probe;
    int _port = 0;
    QString _error;
};
