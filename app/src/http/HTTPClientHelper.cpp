/*
 * Turns each back-end call into one HttpExchange::run on a fresh client, then reshapes the result
 * into what the caller reads. fetchData unwraps "data" or gives null. postData and uploadImage2
 * give the decoded reply, or a {"code","msg"} object from _handle. Every public call first refuses
 * an address that is not absolute http or https. Every JSON reply goes through parseObject, which
 * checks the value and depth bounds before Qt parses it. _limits supplies the exchange options: a
 * GET or JSON POST gets the total limit and the byte bound, an upload gets the stall limit and the
 * byte bound.
 */
#include "http/HTTPClientHelper.h"

#include "core/JsonBounds.h"
#include "core/ServiceRegistry.h"

#include <QDebug>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QUrl>

#include <limits>

namespace {

// Only absolute web addresses are requested; anything else fails before a client is made.
bool isRequestable(const QUrl &url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QNetworkRequest makeRequest(const QUrl &url, const HttpHeaders &headers) {
    QNetworkRequest request(url);
    // Header names and values are sent as UTF-8 bytes. A QMap keeps one value per name, so each
    // header appears at most once.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return request;
}

} // namespace

std::optional<QJsonObject> HTTPClientHelper::parseObject(const QString &text, qsizetype maxValues,
                                                         QString *error) {
    // The bound check runs on the raw text before any parsing, so an oversized or deeply nested
    // reply is refused without building a document from it.
    if (!JsonBounds::within(text, maxValues)) {
        *error = QStringLiteral("FormatException: reply holds more than %1 values or nests deeper than %2")
                     .arg(maxValues)
                     .arg(JsonBounds::maxDepth);
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("FormatException: ") + parseError.errorString();
        return std::nullopt;
    }
    // Valid JSON whose top level is an array or a scalar is refused as well.
    if (!doc.isObject()) {
        *error = QStringLiteral("FormatException: reply is not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

namespace {

QString quotedFileName(QString name) {
    // Carriage returns and line feeds are dropped and double quotes are percent-encoded, so the
    // name cannot close the quoted filename parameter or start a new header line. For example,
    // my"pic.png becomes my%22pic.png.
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    name.replace(QLatin1Char('"'), QLatin1String("%22"));
    return name;
}

} // namespace

HTTPClientHelper &HTTPClientHelper::instance() {
    return ServiceRegistry::instance<HTTPClientHelper>();
}

QJsonObject HTTPClientHelper::_handle(const QString &error, int code) {
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), error}};
}

HttpClient HTTPClientHelper::_createHttpClient() {
    // Each request gets its own manager, and HttpClient's deleter hands it to deleteLater when the
    // calling coroutine drops it.
    return HttpClient(new QNetworkAccessManager());
}

HttpExchange::Options HTTPClientHelper::_callOptions() const {
    HttpExchange::Options options;
    // The timeout and byte bound are read from _limits when the call is made, so setLimits affects
    // only later requests.
    options.timeout = _limits.callLimit;
    options.maxBytes = _limits.maxReplyBytes;
    return options;
}

QString HTTPClientHelper::fileNameOf(const QString &path) {
    // Whichever separator comes last wins. "C:\pics/a.png" cuts at the "/" (index 7) and gives
    // "a.png". With no separator both searches give -1, cut + 1 is 0, and the whole path is
    // returned.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QCoro::Task<std::optional<QJsonObject>> HTTPClientHelper::fetchData(QString url, HttpHeaders headers) {
    const QUrl target(url);
    if (!isRequestable(target)) {
        qDebug().noquote() << "Error: " + QStringLiteral("invalid URL: ") + url;
        co_return std::nullopt;
    }
    HttpClient client = _createHttpClient();
    const HttpResult reply = co_await HttpExchange::run(
        client.get(), HttpExchange::Verb::Get, makeRequest(target, headers), {}, nullptr, _callOptions());
    // Timeouts, size aborts and replies with no HTTP status are logged here. An HTTP error status
    // is not a transport failure and falls through to the status check.
    if (reply.transportFailed()) {
        qDebug().noquote() << "Error: " + reply.errorText;
        co_return std::nullopt;
    }
    // Any status other than 200 gives null without a log line.
    if (reply.status != 200)
        co_return std::nullopt;
    QString error;
    const auto object =
        parseObject(HttpExchange::decodeBody(reply.body, reply.contentType), _limits.maxReplyValues, &error);
    if (!object) {
        qDebug().noquote() << "Error: " + error;
        co_return std::nullopt;
    }
    const QJsonValue code = object->value(QStringLiteral("code"));
    // "code" must be a JSON number equal to 0. A missing code, the string "0" or any other number
    // gives null.
    if (!code.isDouble() || code.toDouble() != 0)
        co_return std::nullopt;
    const QJsonValue data = object->value(QStringLiteral("data"));
    if (!data.isObject()) {
        // An absent or null "data" gives null silently; only a value of some other type is logged.
        if (!data.isNull() && !data.isUndefined())
            qDebug().noquote() << "Error: \"data\" is not an object";
        co_return std::nullopt;
    }
    co_return data.toObject();
}

QCoro::Task<QJsonObject> HTTPClientHelper::postData(QString url, nlohmann::ordered_json body,
                                                    HttpHeaders headers) {
    const QUrl target(url);
    if (!isRequestable(target))
        co_return _handle(QStringLiteral("Invalid URL: ") + url, 1102);
    QByteArray payload;
    try {
        // dump can throw, for example on a string that is not valid UTF-8, so the failure becomes
        // an error object instead of escaping the coroutine.
        payload = QByteArray::fromStdString(body.dump());
    } catch (const std::exception &e) {
        co_return _handle(QString::fromUtf8(e.what()), 1102);
    }
    QNetworkRequest request = makeRequest(target, headers);
    // This is set after the caller's headers, and the JSON text is sent labelled as plain UTF-8
    // text.
    request.setRawHeader("content-type", "text/plain; charset=utf-8");
    HttpClient client = _createHttpClient();
    const HttpResult reply = co_await HttpExchange::run(client.get(), HttpExchange::Verb::Post, request,
                                                        payload, nullptr, _callOptions());
    if (reply.transportFailed())
        co_return _handle(reply.errorText, 1102);
    const QString text = HttpExchange::decodeBody(reply.body, reply.contentType);
    // The body is decoded before the status check so that a non-200 message carries the server's
    // text after the status number and a separator character.
    if (reply.status != 200)
        co_return _handle(QString::number(reply.status) + QChar(0xFF1A) + text, 1101);
    QString error;
    const auto object = parseObject(text, _limits.maxReplyValues, &error);
    if (!object)
        co_return _handle(error, 1102);
    co_return *object;
}

QCoro::Task<QJsonObject> HTTPClientHelper::uploadImage2(QString file, QString url,
                                                        std::function<void(double)> onProgress,
                                                        QPointer<QObject> stopper) {
    const QUrl target(url);
    if (!isRequestable(target))
        co_return _handle(QStringLiteral("Invalid URL: ") + url, 1103);
    // The multipart owns the file device below. Until run reparents it to the reply, this function
    // must free it on every early exit.
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart pathPart;
    pathPart.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"path\""));
    pathPart.setBody("reports");
    multiPart->append(pathPart);

    // The QFile is a child of the multipart, so deleting the multipart also frees the file.
    auto *source = new QFile(file, multiPart);
    if (!source->open(QIODevice::ReadOnly)) {
        const QString error = source->errorString();
        // Nothing holds the multipart yet, so it is freed here before the error is returned.
        delete multiPart;
        co_return _handle(QStringLiteral("Cannot open ") + file + QStringLiteral(": ") + error, 1103);
    }
    QHttpPart filePart;
    filePart.setHeader(
        QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(quotedFileName(fileNameOf(file))));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    filePart.setBodyDevice(source);
    multiPart->append(filePart);

    // A transfer: no total limit, only the stall limit. Its reply is a small JSON object and
    // keeps the bound.
    HttpExchange::Options options;
    // A zero timeout leaves the exchange's deadline timer unstarted.
    options.timeout = std::chrono::milliseconds::zero();
    options.stallLimit = _limits.stallLimit;
    options.maxBytes = _limits.maxReplyBytes;
    options.stopper = stopper;
    if (onProgress) {
        options.onChunk = [onProgress](qint64 received, qint64 declared) {
            // No declared length gives +infinity, which callers take as complete.
            onProgress(declared > 0 ? double(received) / double(declared)
                                    : std::numeric_limits<double>::infinity());
        };
    }
    HttpClient client = _createHttpClient();
    // The multipart is passed separately. run posts it and makes the reply its parent, so it is
    // freed along with the reply.
    const HttpResult reply = co_await HttpExchange::run(client.get(), HttpExchange::Verb::Post,
                                                        QNetworkRequest(target), {}, multiPart, options);
    // Status 0 means no HTTP head was recorded, for example a refused connection or a stall or
    // stop before any reply. It is reported as 1103.
    if (reply.status == 0)
        co_return _handle(reply.errorText, 1103);
    // A failure after the head, such as a body over the byte bound, is reported with the HTTP
    // status as its code.
    if (reply.transportFailed())
        co_return _handle(reply.errorText, reply.status);
    if (reply.status != 200)
        co_return _handle(QStringLiteral("Failed to upload data"), reply.status);
    QString error;
    // Unlike the other calls, this reply is read as UTF-8 whatever charset it declares.
    const auto object = parseObject(QString::fromUtf8(reply.body), _limits.maxReplyValues, &error);
    if (!object)
        co_return _handle(error, 1102);
    co_return *object;
}
