#pragma once

#include "http/HttpExchange.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

using HttpHeaders = QMap<QString, QString>;

// The road to the REST back end: a GET, a JSON POST or a multipart upload, each on a client of
// its own. Every outcome becomes a JSON object (or null); nothing here raises towards a caller.
// Every request has a time limit, so a stalled server cannot hold a caller forever: a GET or a
// JSON POST is abandoned after its total limit; an upload only when nothing has moved for the
// stall limit, so a large picture on a slow link still arrives. A JSON reply is kept in memory
// only up to a bound.
class HTTPClientHelper {
public:
    struct Limits {
        std::chrono::milliseconds callLimit{60000};  // total limit of a GET or JSON POST
        std::chrono::milliseconds stallLimit{60000}; // an upload fails after this long with nothing moving
        qint64 maxReplyBytes = 16 * 1024 * 1024;     // bound on a JSON reply kept in memory
        // Bound on the values of a JSON reply, so that parsing it stays within a few megabytes
        // (the longest list the back end sends holds a few hundred entries).
        qsizetype maxReplyValues = 100000;
    };

    // The instance the catalogue uses, with the default limits.
    static HTTPClientHelper &instance();
    HTTPClientHelper() = default;
    explicit HTTPClientHelper(Limits limits) : _limits(limits) {}

    Limits limits() const { return _limits; }
    void setLimits(Limits limits) { _limits = limits; }

    // The reply's "data" object when the status is 200 and "code" is 0; null otherwise.
    QCoro::Task<std::optional<QJsonObject>> fetchData(QString url, HttpHeaders headers);
    // The whole decoded reply on status 200, else an error object (1101 status, 1102 failure).
    QCoro::Task<QJsonObject> postData(QString url, nlohmann::ordered_json body, HttpHeaders headers);
    // Multipart upload of one file (field "path" = "reports", file part "file"); `onProgress` gets
    // received ÷ declared length of the reply after each piece (+infinity when none is declared).
    // `stopper`, when given: the upload is given up when it is destroyed.
    QCoro::Task<QJsonObject> uploadImage2(QString file, QString url, std::function<void(double)> onProgress,
                                          QPointer<QObject> stopper = {});

    // Decodes a reply's text as a JSON object; `error` says why when it is not one or holds
    // more than `maxValues` values.
    static std::optional<QJsonObject> parseObject(const QString &text, qsizetype maxValues, QString *error);

    // {"code": code, "msg": error}
    static QJsonObject _handle(const QString &error, int code);
    // A fresh client for one request; standard certificate verification.
    static HttpClient _createHttpClient();

    // File name of a path: the text after the last "/" or "\".
    static QString fileNameOf(const QString &path);

private:
    HttpExchange::Options _callOptions() const;

    Limits _limits;
};
