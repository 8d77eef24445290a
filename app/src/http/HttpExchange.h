#pragma once

#include "http/HttpClient.h"
#include "http/HttpResult.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QHttpMultiPart;
class QNetworkAccessManager;

// One request through a client, with time limits and a bound on the body kept in memory. The
// reply is read as it arrives; `onChunk(received, declared)` is called after each piece.
//
// Two limits end a request that takes too long. The total limit counts from the start whatever
// happens, which suits small calls. The stall limit counts from the last byte that moved in
// either direction (request body handed to the connection, reply bytes read), which suits
// transfers: a large upload on a slow link lives as long as it keeps moving.
class HttpExchange {
public:
    enum class Verb { Get, Post };

    struct Options {
        std::chrono::milliseconds timeout{60000}; // total limit; zero: none
        std::chrono::milliseconds stallLimit{0};  // longest time with nothing moving; zero: none
        qint64 maxBytes = 16 * 1024 * 1024;       // reply bytes kept; zero or less: no bound
        std::function<void(qint64 received, qint64 declared)> onChunk;
        // When set, the request is given up as soon as this object is destroyed.
        QPointer<QObject> stopper;
    };

    // `multiPart`, when given, is sent as the body and is owned by the reply from then on.
    static QCoro::Task<HttpResult> run(QNetworkAccessManager *client, Verb verb, QNetworkRequest request,
                                       QByteArray payload, QHttpMultiPart *multiPart, Options options);

    // The text of a reply body in the character set its content type names. A JSON reply that
    // names none is UTF-8 (as JSON always is); any other reply that names none, or names one we
    // do not know, is read as Latin-1.
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);
};
