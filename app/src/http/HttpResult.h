#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

// What one request produced: the head (status, content type, declared length), the body kept in
// memory, and why it failed when it did.
struct HttpResult {
    int status = 0;            // 0 when no head arrived
    QByteArray contentType;    // as the reply names it
    qint64 declaredLength = 0; // 0 when the reply declares none
    QByteArray body;           // what arrived, at most the size bound
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool timedOut = false; // the request outlived its total limit
    bool stalled = false;  // no byte moved either way for the stall limit
    bool tooLarge = false; // the body passed the size bound and was cut off
    bool stopped = false;  // the caller gave the request up (its stopper went)

    // True when the transport failed (no head, a broken or cut-off body, a time-out or a stall); an HTTP
    // status other than 200 with its whole body is not a transport failure.
    bool transportFailed() const;
};
