/*
 * Turns the engine's raw reply text into an EngineReply. decode accepts only a JSON object whose
 * "code" is a number; any other text goes to unreadable, which keeps the text as both msg and log
 * text and leaves the unreadable code.
 */
#include "bridge/EngineReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

EngineReply EngineReply::decode(const QString &text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    const QJsonValue code = document.object().value(QLatin1String("code"));
    // Each of these cases counts as unreadable: a parse error, a non-object, or a code that is
    // missing or not a number. For example, {"code":"0"} fails because its code is a string.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !code.isDouble())
        return unreadable(text);
    EngineReply reply;
    reply.readable = true;
    reply.code = code.toInt();
    reply.msg = document.object().value(QLatin1String("msg")).toString();
    const QJsonValue data = document.object().value(QLatin1String("data"));
    // A "data" that is a number, a boolean or null leaves data empty.
    if (data.isString())
        reply.data = data.toString();
    else if (data.isObject())
        reply.data = QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    else if (data.isArray())
        reply.data = QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
    reply.text = text;
    return reply;
}

EngineReply EngineReply::unreadable(const QString &reason) {
    EngineReply reply;
    reply.msg = reason;
    reply.text = reason;
    return reply;
}
