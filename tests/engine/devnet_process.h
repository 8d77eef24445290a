#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A halvo-devnet started by a test on loopback: `start()` launches build/bin/halvo-devnet
// (HALVO_BIN_DIR) on a free port, or on the port of an earlier start so that a restarted
// network keeps its address; `control()` calls its test-control and REST paths.
class DevnetProcess {
public:
    DevnetProcess();
    ~DevnetProcess();

    static QString program();
    bool start(QString *why = nullptr);
    void stop();
    bool running() const { return _process.state() == QProcess::Running; }

    quint16 port() const { return _port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

    // One HTTP request to the devnet; returns the body, and the status in `status`.
    QByteArray request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                       int *status = nullptr) const;
    // POST of a JSON body to a control path; true when the devnet answered code 0.
    bool control(const QString &path, const QByteArray &json) const;

private:
    QProcess _process;
    QTemporaryDir _data;
    quint16 _port = 0;
};
