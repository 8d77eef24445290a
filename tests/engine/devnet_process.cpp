#include "devnet_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

DevnetProcess::DevnetProcess() = default;

DevnetProcess::~DevnetProcess() {
    stop();
}

QString DevnetProcess::program() {
    return QDir(qEnvironmentVariable("HALVO_BIN_DIR")).filePath(QStringLiteral("halvo-devnet"));
}

bool DevnetProcess::start(QString *why) {
    // _port is 0 on the first start. A later start passes the port already learned, so the address
    // stays the same.
    QStringList args{QStringLiteral("--port"), QString::number(_port), QStringLiteral("--data"),
                     _data.path()};
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    // A port of an earlier run may still be held for a moment after that run ended.
    while (true) {
        _process.start(program(), args);
        if (!_process.waitForStarted(5000)) {
            if (why)
                *why = QStringLiteral("cannot start ") + program();
            return false;
        }
        QByteArray line;
        // Reads stdout until it holds a newline, the process ends, or 20 s have passed since the
        // first attempt.
        while (!line.contains('\n') && _process.state() == QProcess::Running && timer.elapsed() < 20000) {
            _process.waitForReadyRead(200);
            line += _process.readAllStandardOutput();
        }
        const int at = line.indexOf("listening on 127.0.0.1:");
        if (at >= 0) {
            // 23 is the length of the marker text. The digits after it, up to the end of the line,
            // are the port. toUShort gives 0 for bad digits, and then start fails.
            _port = line.mid(at + 23).trimmed().split('\n').first().toUShort();
            return _port != 0;
        }
        _process.waitForFinished(1000);
        // With port 0 there is no earlier port to wait for, so the failure is final. With a fixed
        // port it tries again after 200 ms.
        if (timer.elapsed() > 20000 || _port == 0) {
            if (why)
                *why = QStringLiteral("devnet did not start: ") +
                       QString::fromUtf8(_process.readAllStandardError());
            return false;
        }
        QThread::msleep(200);
    }
}

void DevnetProcess::stop() {
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    // Asks the process to terminate first, and kills it only after 5 s without an exit.
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

QByteArray DevnetProcess::request(const QByteArray &method, const QString &path, const QByteArray &body,
                                  int *status) const {
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(base() + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The transfer timeout keeps the event loop below from waiting forever.
    req.setTransferTimeout(15000);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray out = reply->readAll();
    reply->deleteLater();
    return out;
}

bool DevnetProcess::control(const QString &path, const QByteArray &json) const {
    const QJsonObject reply = QJsonDocument::fromJson(request("POST", path, json)).object();
    // toInt(-1) makes a body that has no numeric code, or is not JSON, count as a failure.
    return reply.value(QStringLiteral("code")).toInt(-1) == 0;
}
