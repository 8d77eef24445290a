#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>

// One finished HTTP exchange, as a test sees it.
struct ProbeReply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    qint64 contentLength = -1; // -1: no Content-Length header
    QJsonObject json() const;  // the body as a JSON object (empty when it is not one)
};

// Blocking HTTP for tests (a local event loop per request; never used in product code).
class HttpProbe {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    ProbeReply get(const QString &url, const Headers &headers = {}, int timeoutMs = 15000);
    ProbeReply send(const QByteArray &verb, const QString &url, const QByteArray &body,
                    const Headers &headers = {}, int timeoutMs = 15000);

private:
    ProbeReply run(QNetworkReply *reply, int timeoutMs);
    QNetworkAccessManager _nam;
};
