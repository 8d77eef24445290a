#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QHttpMultiPart;
class QNetworkAccessManager;

// Deletes a QObject through the event loop: a client or reply may still be inside one of its own
// signals when the coroutine that used it finishes.
struct DeleteLaterDeleter {
    void operator()(QObject *object) const;
};
using HttpClient = std::unique_ptr<QNetworkAccessManager, DeleteLaterDeleter>;

// What one request produced: the head (status, content type, declared length), the body kept in
// memory, and why it failed when it did.
struct HttpResult {
    int status = 0;            // 0 when no head arrived
    QByteArray contentType;    // as the reply names it
    qint64 declaredLength = 0; // 0 when the reply declares none
    QByteArray body;           // what arrived, at most the size bound
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool timedOut = false; // the transfer time-out fired
    bool tooLarge = false; // the body passed the size bound and was cut off

    // True when the transport failed (no head, a broken or cut-off body, a time-out); an HTTP
    // status other than 200 with its whole body is not a transport failure.
    bool transportFailed() const;
};

// One request through a client, with a deadline and a bound on the body kept in memory. The
// reply is read as it arrives; `onChunk(received, declared)` is called after each piece.
class HttpExchange {
public:
    enum class Verb { Get, Post };

    struct Options {
        std::chrono::milliseconds timeout{60000};
        qint64 maxBytes = 16 * 1024 * 1024;
        std::function<void(qint64 received, qint64 declared)> onChunk;
    };

    // `multiPart`, when given, is sent as the body and is owned by the reply from then on.
    static QCoro::Task<HttpResult> run(QNetworkAccessManager *client, Verb verb, QNetworkRequest request,
                                       QByteArray payload, QHttpMultiPart *multiPart, Options options);

    // The text of a reply body in the character set its content type names. A JSON reply that
    // names none is UTF-8 (as JSON always is); any other reply that names none, or names one we
    // do not know, is read as Latin-1.
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);
};
