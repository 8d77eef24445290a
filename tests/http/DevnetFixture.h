/*
 * Launches the devnet binary from HALVO_BIN_DIR for as long as one fixture object lives and reads
 * the port it chose from its standard output. It then runs the same binary a second time to write
 * its asset files into a temporary folder, and installs the addresses read from that folder's
 * client.toml as the client's current ones. start() has to succeed before anything else here is
 * useful: base(), rest() and the control helpers build their URLs from the stored port, which
 * stays 0 until then. control() makes one blocking HTTP call to the devnet, and fault(),
 * clearFaults() and setPublicIp() are thin wrappers over it. The destructor calls stop().
 */
#pragma once
// Starts halvo-devnet on a free loopback port for one test program and talks to its control
// endpoints (faults, public IP, release). The devnet's own assets are emitted into a temporary
// folder so the client reads its fixed addresses from the devnet's client.toml.

#include "ClientAddresses.h"

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

class DevnetFixture {
public:
    // Empty when the devnet started; else why not.
    QString start() {
        const QString program =
            QDir(qEnvironmentVariable("HALVO_BIN_DIR")).filePath(QStringLiteral("halvo-devnet"));
        if (!QFile::exists(program))
            return QStringLiteral("no devnet at ") + program;
        _process.setProgram(program);
        // Port 0 lets the devnet choose a free port and print it, so parallel test programs don't
        // collide; the seed is the same on every run.
        _process.setArguments(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("7")});
        // Standard error goes straight to the test's own stderr, so standard output carries
        // nothing but what the port search below reads.
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        if (!_process.waitForStarted(10000))
            return QStringLiteral("devnet did not start: ") + _process.errorString();
        static const QRegularExpression line(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray seen;
        // All output so far is kept and the whole buffer is matched again after each read, because
        // the banner line can arrive across several reads; the loop ends once a port is parsed, or
        // when 15 s pass with no new output.
        while (_port == 0 && _process.waitForReadyRead(15000)) {
            seen += _process.readAllStandardOutput();
            const auto match = line.match(QString::fromUtf8(seen));
            if (match.hasMatch())
                _port = match.captured(1).toInt();
        }
        if (_port == 0)
            return QStringLiteral("devnet printed no port: ") + QString::fromUtf8(seen);
        // Second run of the same binary, given the port just read, so the client.toml it writes
        // names this instance's addresses.
        QProcess emitter;
        emitter.start(program, {QStringLiteral("--port"), QString::number(_port),
                                QStringLiteral("--emit-assets"), _assets.path()});
        // On failure the devnet itself is left running; stop() or the destructor ends it.
        if (!emitter.waitForFinished(15000) || emitter.exitCode() != 0)
            return QStringLiteral("devnet did not emit assets");
        // fromToml is given the built-in defaults as its second argument.
        ClientAddresses::setCurrent(ClientAddresses::fromToml(_assets.filePath(QStringLiteral("client.toml")),
                                                              ClientAddresses::defaults()));
        return {};
    }

    // Returns at once when the process is not running, so an explicit stop() followed by the
    // destructor is harmless. Otherwise it asks the process to terminate, and kills it if it is
    // still alive after 10 s.
    void stop() {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        if (!_process.waitForFinished(10000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    ~DevnetFixture() { stop(); }

    int port() const { return _port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    QString rest() const { return base() + QStringLiteral("/rest"); }

    // POST (or DELETE when `body` is null) to a control endpoint; the reply's JSON object.
    QJsonObject control(const QString &path, const QJsonObject &body, bool remove = false) {
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(base() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = remove ? nam.deleteResource(request)
                                      : nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return answer;
    }

    // Registers one rule on the devnet; true only when the devnet answers with code 0.
    bool fault(const QJsonObject &rule) {
        return control(QStringLiteral("/control/faults"), rule)["code"] == 0;
    }
    // A DELETE on the same endpoint; its answer is ignored.
    void clearFaults() { control(QStringLiteral("/control/faults"), {}, true); }
    bool setPublicIp(const QString &ip) {
        return control(QStringLiteral("/control/public-ip"), {{"ip", ip}})["code"] == 0;
    }

private:
    // The devnet server, running from start() until stop().
    QProcess _process;
    // Receives the emitted assets and is deleted together with the fixture.
    QTemporaryDir _assets;
    // Stays 0 until start() parses the port from the devnet's output.
    int _port = 0;
};
