/*
 * Finds the machine's public address by asking each configured echo service in order through one
 * shared client, stopping at the first that answers with an address. Each attempt is an
 * HttpExchange bounded by the shorter of the per-attempt wait and the helper's call limit, and by
 * a 64 KiB body. Transport failures are logged by kind, while a non-200 reply or a body without an
 * address moves on silently. The two module-level durations are shared by every lookup and read at
 * each attempt, so the setters affect attempts that start after them.
 */
#include "http/NetworkUtils.h"

#include "http/ClientAddresses.h"
#include "http/HTTPClientHelper.h"

#include "core/JsonNumbers.h"

#include <QCoroTimer>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Upper bound for one service; the effective wait is the smaller of this and the helper's call
// limit, e.g. a call limit of 2000 ms wins over 3000 ms.
std::chrono::milliseconds g_attemptTimeout{3000};
// Pause after each service that gave no address, the last one included, so "Unknown" comes only
// after that pause.
std::chrono::milliseconds g_pause{100};

// Turns a JSON field into address text whatever its JSON type: strings as they are, booleans as
// words, containers as compact JSON; null and undefined give an empty string.
QString valueText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // When JsonNumbers::exact gives a whole value it is printed without fraction or exponent;
        // otherwise 17 significant digits keep the double's full precision.
        if (const auto whole = JsonNumbers::exact(number))
            return QString::number(*whole);
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// The connection-level errors that printFailure reports as network errors rather than as a generic
// failure.
bool isSocketError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

void printFailure(const QString &address, const HttpResult &reply) {
    const QString head = QStringLiteral("IP服务 ") + address;
    // Checked in a fixed order: a time-out wins over any error code, then the SSL handshake, then
    // socket errors; stalls, cut-off bodies and every other error land in the last, generic line.
    if (reply.timedOut)
        qDebug().noquote() << head + QStringLiteral(" 请求超时");
    else if (reply.error == QNetworkReply::SslHandshakeFailedError)
        qDebug().noquote() << head + QStringLiteral(" SSL握手失败: ") + reply.errorText;
    else if (isSocketError(reply.error))
        qDebug().noquote() << head + QStringLiteral(" 网络错误: ") + reply.errorText;
    else
        qDebug().noquote() << head + QStringLiteral(" 请求失败: ") + reply.errorText;
}

} // namespace

void NetworkUtils::setAttemptTimeout(std::chrono::milliseconds timeout) {
    g_attemptTimeout = timeout;
}

void NetworkUtils::setPause(std::chrono::milliseconds pause) {
    g_pause = pause;
}

// Each call makes a new access manager, so the attempts of one lookup share one manager but
// separate lookups do not.
HttpClient NetworkUtils::getHttpClient() {
    return HttpClient(new QNetworkAccessManager());
}

std::optional<QString> NetworkUtils::_extractIPFromResponse(const QString &body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject object = doc.object();
        for (const QString &key : {QStringLiteral("ip"), QStringLiteral("IP"), QStringLiteral("ipt")}) {
            const QJsonValue value = object.value(key);
            if (!value.isUndefined() && !value.isNull())
                return valueText(value);
        }
        const QJsonValue data = object.value(QStringLiteral("data"));
        if (data.isObject()) {
            const QJsonValue ip = data.toObject().value(QStringLiteral("ip"));
            if (!ip.isUndefined() && !ip.isNull())
                return valueText(ip);
        }
        return std::nullopt;
    }
    static const QRegularExpression ipv4(QStringLiteral("\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}"));
    const QRegularExpressionMatch match = ipv4.match(body);
    if (match.hasMatch())
        return match.captured(0);
    return std::nullopt;
}

QCoro::Task<QString> NetworkUtils::getUserIP() {
    // Taken once at the start; an empty list ends the lookup at once with "Unknown".
    const QStringList services = ClientAddresses::current().ipEchoURLs;
    HttpClient client = getHttpClient();
    for (qsizetype i = 0; i < services.size(); ++i) {
        const QString address = services.at(i);
        qDebug().noquote() << QStringLiteral("正在尝试IP服务: ") + address;
        const QUrl url(address);
        HttpExchange::Options options;
        options.timeout = std::min(g_attemptTimeout, HTTPClientHelper::instance().limits().callLimit);
        // Echo answers are short; a larger body is cut off, which counts as a transport failure,
        // so that service is skipped.
        options.maxBytes = 64 * 1024;
        const HttpResult reply = co_await HttpExchange::run(client.get(), HttpExchange::Verb::Get,
                                                            QNetworkRequest(url), {}, nullptr, options);
        // A complete reply with a status other than 200 is neither logged nor parsed; like a body
        // with no address, it falls through to the pause.
        if (reply.transportFailed()) {
            printFailure(address, reply);
        } else if (reply.status == 200) {
            const auto ip = _extractIPFromResponse(HttpExchange::decodeBody(reply.body, reply.contentType));
            if (ip) {
                qDebug().noquote() << QStringLiteral("成功从 ") + address + QStringLiteral(" 获取IP: ") + *ip;
                co_return *ip;
            }
        }
        co_await QCoro::sleepFor(g_pause);
    }
    co_return QStringLiteral("Unknown");
}
