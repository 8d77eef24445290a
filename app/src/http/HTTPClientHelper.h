#pragma once

#include "http/HttpExchange.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

using HttpHeaders = QMap<QString, QString>;

// The road to the REST back end: a GET, a JSON POST or a multipart upload, each on a client of
// its own. Every outcome becomes a JSON object (or null); nothing here raises towards a caller.
// Every request is abandoned after the transfer time-out, so a stalled server cannot hold a
// caller forever, and a reply body is kept in memory only up to a bound.
class HTTPClientHelper {
public:
    static HTTPClientHelper &instance();

    // The reply's "data" object when the status is 200 and "code" is 0; null otherwise.
    QCoro::Task<std::optional<QJsonObject>> fetchData(QString url, HttpHeaders headers);
    // The whole decoded reply on status 200, else an error object (1101 status, 1102 failure).
    QCoro::Task<QJsonObject> postData(QString url, nlohmann::ordered_json body, HttpHeaders headers);
    // Multipart upload of one file (field "path" = "reports", file part "file"); `onProgress` gets
    // received ÷ declared length of the reply after each piece (+infinity when none is declared).
    QCoro::Task<QJsonObject> uploadImage2(QString file, QString url, std::function<void(double)> onProgress);

    // {"code": code, "msg": error}
    static QJsonObject _handle(const QString &error, int code);
    // A fresh client for one request; standard certificate verification.
    static HttpClient _createHttpClient();

    static void setTransferTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds transferTimeout();
    static void setMaxReplyBytes(qint64 bytes);
    static qint64 maxReplyBytes();

    // File name of a path: the text after the last "/" or "\".
    static QString fileNameOf(const QString &path);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    HTTPClientHelper() = default;
};
