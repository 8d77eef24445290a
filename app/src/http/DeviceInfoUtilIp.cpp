/*
 * Finds the device's public IP by asking IP-echo services drawn at random from the current address
 * table, using one process-wide generator that tests can reseed. readAnswer decides what one JSON
 * body says. getUserIP moves on after a failed exchange or an unusable answer, and gives "Unknown"
 * when every attempt fails or an answer names no address.
 */
#include "http/DeviceInfoUtilIp.h"

#include "http/ClientAddresses.h"
#include "http/HTTPClientHelper.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

namespace {

QRandomGenerator &generator() {
    // Seeded once from the global generator, so the draws differ between runs unless setSeed is
    // called.
    static QRandomGenerator random(QRandomGenerator::global()->generate());
    return random;
}

} // namespace

void DeviceInfoUtilIp::setSeed(quint32 seed) {
    generator().seed(seed);
}

DeviceInfoUtilIp::Answer DeviceInfoUtilIp::readAnswer(const QJsonObject &body) {
    // The first of these keys that is present decides: a string is the address, null is usable
    // with no address, and any other type makes the answer unusable even if a later key holds a
    // string.
    for (const QString &key :
         {QStringLiteral("ipt"), QStringLiteral("host"), QStringLiteral("IP"), QStringLiteral("ip")}) {
        if (!body.contains(key))
            continue;
        const QJsonValue value = body.value(key);
        if (value.isString())
            return {true, value.toString()};
        if (value.isNull())
            return {true, std::nullopt};
        return {}; // not a text: this answer is of no use
    }
    // Reached only when none of the four keys is present; an idp that is neither a string nor null
    // is unusable.
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (data.isObject() && data.toObject().contains(QStringLiteral("idp"))) {
        const QJsonValue value = data.toObject().value(QStringLiteral("idp"));
        if (value.isString())
            return {true, value.toString()};
        if (value.isNull())
            return {true, std::nullopt};
    }
    return {};
}

QCoro::Task<QString> DeviceInfoUtilIp::getUserIP() {
    // Copied, so a reload during the awaits below does not change the list being drawn from.
    const QStringList services = ClientAddresses::current().ipEchoRandomURLs;
    if (services.isEmpty())
        co_return QStringLiteral("Unknown");
    // Draws are made with replacement, so one service may be asked more than once.
    for (int attempt = 0; attempt < 9; ++attempt) {
        const QString address = services.at(generator().bounded(int(services.size())));
        HttpClient client = HTTPClientHelper::_createHttpClient();
        HttpExchange::Options options;
        options.timeout = HTTPClientHelper::instance().limits().callLimit;
        // Passed as the exchange's byte limit: 64 * 1024 = 65536.
        options.maxBytes = 64 * 1024;
        const HttpResult reply = co_await HttpExchange::run(
            client.get(), HttpExchange::Verb::Get, QNetworkRequest(QUrl(address)), {}, nullptr, options);
        // A transport failure, or any status other than 200, moves on to the next attempt.
        if (reply.transportFailed() || reply.status != 200)
            continue;
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(HttpExchange::decodeBody(reply.body, reply.contentType).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            continue;
        const Answer answer = readAnswer(doc.object());
        if (!answer.usable)
            continue;
        // A null address ends the attempts at once instead of trying another service.
        co_return answer.ip.value_or(QStringLiteral("Unknown"));
    }
    co_return QStringLiteral("Unknown");
}
