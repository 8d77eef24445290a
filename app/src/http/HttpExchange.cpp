/*
 * Runs one HTTP request on a given manager and gathers the outcome into an HttpResult, which
 * callers read instead of the QNetworkReply. The reply's handlers share an ExchangeState through a
 * shared pointer. metaDataChanged records the status and length and may refuse an oversized reply;
 * readyRead drains the body into memory under the byte bound; two timers and an optional stopper
 * can abort the reply. Once the reply finishes, a final drain collects the rest, the abort reason
 * or Qt's error becomes error and errorText, and the reply is disconnected and scheduled for
 * deletion. decodeBody separately turns a body into text using the Content-Type charset.
 */
#include "http/HttpExchange.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QStringDecoder>
#include <QTimer>

#include <limits>

void DeleteLaterDeleter::operator()(QObject *object) const {
    // A null pointer, as held by an empty HttpClient, is ignored.
    if (object)
        object->deleteLater();
}

namespace {

// Errors Qt raises for an HTTP status outside 2xx: the reply itself arrived whole.
bool isStatusError(QNetworkReply::NetworkError error) {
    const int e = static_cast<int>(error);
    // The two ranges are Qt's content and server-side error groups, and
    // ProtocolInvalidOperationError is what Qt reports for status 400.
    return (e >= 201 && e <= 299) || (e >= 401 && e <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

// The reply keeps at most this much unread data; we drain it at every readyRead.
constexpr qint64 kReadBuffer = 256 * 1024;

// The handlers and the final step all share this state, and the shared pointer keeps it alive for
// as long as any of them holds it.
struct ExchangeState {
    HttpResult result;
    qint64 received = 0;
    bool headNoted = false;
    bool identityEncoded = true;
};

void noteHead(QNetworkReply *reply, ExchangeState &state) {
    if (state.headNoted)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status attribute stays empty until the head arrives, so this returns early and a later
    // call tries again. Once noted, the head is not read again.
    if (!status.isValid())
        return;
    state.headNoted = true;
    state.result.status = status.toInt();
    state.result.contentType = reply->rawHeader("Content-Type");
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    state.identityEncoded = encoding.isEmpty() || encoding == "identity";
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Without Content-Length the declared length is 0, which turns off both the early refusal and
    // the short-body check.
    state.result.declaredLength = length.isValid() ? length.toLongLong() : 0;
}

} // namespace

bool HttpResult::transportFailed() const {
    // Status 0 means no HTTP head was ever recorded. An error status sent by the server is not a
    // transport failure.
    if (timedOut || stalled || tooLarge || status == 0)
        return true;
    return error != QNetworkReply::NoError && !isStatusError(error);
}

QCoro::Task<HttpResult> HttpExchange::run(QNetworkAccessManager *client, Verb verb, QNetworkRequest request,
                                          QByteArray payload, QHttpMultiPart *multiPart, Options options) {
    QNetworkReply *reply = nullptr;
    if (verb == Verb::Get)
        reply = client->get(request);
    else if (multiPart)
        reply = client->post(request, multiPart);
    else
        reply = client->post(request, payload);
    // Parenting the multipart to the reply ties its lifetime, and that of its body device, to the
    // reply.
    if (multiPart)
        multiPart->setParent(reply);
    reply->setReadBufferSize(kReadBuffer);

    auto state = std::make_shared<ExchangeState>();
    // A bound of 0 or below means no bound.
    const qint64 maxBytes = options.maxBytes > 0 ? options.maxBytes : std::numeric_limits<qint64>::max();
    const auto onChunk = options.onChunk;
    auto drain = [reply, state, maxBytes, onChunk]() {
        noteHead(reply, *state);
        if (state->result.tooLarge)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        // The test is written as a subtraction so it cannot overflow when maxBytes is the qint64
        // maximum. With a 16 MiB bound and a body 100 bytes short of it, a 200-byte chunk trips
        // the test.
        if (chunk.size() > maxBytes - state->result.body.size()) {
            state->result.tooLarge = true;
            // A reply over the bound is never returned, so the partial body is dropped at once and
            // squeeze releases its memory.
            state->result.body.clear();
            state->result.body.squeeze();
            reply->abort();
            return;
        }
        state->result.body += chunk;
        state->received += chunk.size();
        // Progress is reported as running totals of the reply body against the declared length,
        // which may be 0.
        if (onChunk)
            onChunk(state->received, state->result.declaredLength);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, maxBytes]() {
        noteHead(reply, *state);
        // A reply that announces more than we keep is refused before its body is read.
        if (state->result.declaredLength > maxBytes && !state->result.tooLarge) {
            state->result.tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, drain);

    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, state]() {
        state->result.timedOut = true;
        reply->abort();
    });
    // A zero or negative timeout leaves the deadline unstarted, so only the stall timer, when set,
    // can end the request.
    if (options.timeout.count() > 0)
        deadline->start(options.timeout);

    // Restarted by every byte that moves: request bytes handed to the connection, the reply's
    // head and body.
    auto *stall = new QTimer(reply);
    stall->setSingleShot(true);
    QObject::connect(stall, &QTimer::timeout, reply, [reply, state]() {
        state->result.stalled = true;
        reply->abort();
    });
    if (options.stallLimit.count() > 0) {
        // start() with no argument reuses the interval set by start(stallLimit) below.
        const auto rearm = [stall]() { stall->start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, stall, rearm);
        QObject::connect(reply, &QNetworkReply::downloadProgress, stall, rearm);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, stall, rearm);
        stall->start(options.stallLimit);
    }

    if (options.stopper) {
        // The reply is the context object, so this handler is dropped when the reply is deleted.
        QObject::connect(options.stopper.data(), &QObject::destroyed, reply, [reply, state]() {
            state->result.stopped = true;
            reply->abort();
        });
    }

    // The wait is skipped when the reply has already finished.
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    deadline->stop();
    stall->stop();
    // Collects data that arrived after the last readyRead, and notes the head of a reply that sent
    // no body.
    drain();

    HttpResult result = std::move(state->result);
    // An abort of our own takes precedence over Qt's error, which would report only a canceled
    // operation.
    if (!result.tooLarge && !result.timedOut && !result.stalled && !result.stopped) {
        result.error = reply->error();
        // Without an error, a short body is still checked, but only when it is identity-encoded,
        // since Qt decompresses other encodings and the byte count then differs from
        // Content-Length. For example, 600 bytes received against a declared 1000 becomes
        // RemoteHostClosedError.
        if (result.error != QNetworkReply::NoError) {
            result.errorText = reply->errorString();
        } else if (result.status > 0 && state->identityEncoded && result.declaredLength > 0 &&
                   result.body.size() < result.declaredLength) {
            // The connection closed before the announced body was complete; the reply can
            // finish without an error in that case, but what arrived is not the answer.
            result.error = QNetworkReply::RemoteHostClosedError;
            result.errorText = QStringLiteral("Connection closed before the whole reply arrived");
        }
    } else {
        result.error = QNetworkReply::OperationCanceledError;
        if (result.timedOut)
            result.errorText = QStringLiteral("Request timed out");
        else if (result.stalled)
            result.errorText =
                QStringLiteral("Transfer stalled: nothing moved for %1 ms").arg(options.stallLimit.count());
        else if (result.stopped)
            result.errorText = QStringLiteral("Transfer given up");
        else
            result.errorText = QStringLiteral("Reply larger than %1 bytes").arg(maxBytes);
    }
    // Removes every connection from the reply so that no handler touches the state while the
    // deletion is pending.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->deleteLater();
    co_return result;
}

QString HttpExchange::decodeBody(const QByteArray &body, const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    QByteArray charset;
    // Only the first charset parameter is used, and surrounding quotes are stripped, so
    // charset="UTF-8" gives UTF-8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts.at(i).trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
            break;
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // An unknown charset name also skips the JSON branch and falls through to Latin-1.
        if (decoder.isValid())
            return decoder.decode(body);
    } else if (mediaType == "application/json" || mediaType.endsWith("+json")) {
        return QString::fromUtf8(body);
    }
    // With no charset, a body whose media type is neither JSON nor "+json" is read as Latin-1, one
    // character per byte.
    return QString::fromLatin1(body);
}
