/*
 * Both request kinds build a QNetworkRequest with the given headers and a transfer timeout. run()
 * then blocks on a local event loop until the reply finishes and copies the status, error, body
 * and two headers into a ProbeReply.
 */
#include "HttpProbe.h"

#include <QBuffer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTimer>

QJsonObject ProbeReply::json() const {
    // A body that does not parse gives a null document, whose object() is empty.
    return QJsonDocument::fromJson(body).object();
}

ProbeReply HttpProbe::get(const QString &url, const Headers &headers, int timeoutMs) {
    QNetworkRequest req{QUrl(url)};
    for (const auto &[k, v] : headers)
        req.setRawHeader(k, v);
    req.setTransferTimeout(timeoutMs);
    return run(_nam.get(req), timeoutMs);
}

ProbeReply HttpProbe::send(const QByteArray &verb, const QString &url, const QByteArray &body,
                           const Headers &headers, int timeoutMs) {
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    for (const auto &[k, v] : headers)
        req.setRawHeader(k, v);
    req.setTransferTimeout(timeoutMs);
    return run(_nam.sendCustomRequest(req, verb, body), timeoutMs);
}

ProbeReply HttpProbe::run(QNetworkReply *reply, int timeoutMs) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A backstop 5 s past the transfer timeout in case the reply never finishes. A reply still
    // open at that point is aborted below.
    guard.start(timeoutMs + 5000);
    if (!reply->isFinished())
        loop.exec();
    ProbeReply out;
    if (!reply->isFinished())
        reply->abort();
    // Status stays 0 when no HTTP response arrived, for example on a refused connection or an
    // aborted reply.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.error = reply->error();
    out.body = reply->readAll();
    out.contentType = reply->rawHeader("Content-Type");
    if (reply->hasRawHeader("Content-Length"))
        out.contentLength = reply->rawHeader("Content-Length").toLongLong();
    reply->deleteLater();
    return out;
}
