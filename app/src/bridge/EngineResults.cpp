/*
 * Builds the typed results of engine requests from an EngineReply. Each from() first checks
 * reply.ok(), and only then reads the reply's "data" text as JSON through dataDocument. A failed
 * or unreadable reply therefore yields default values, while the reply itself is still kept.
 * Numbers arrive as doubles and are narrowed with JsonNumbers, whose empty result counts as a bad
 * value.
 */
#include "bridge/EngineResults.h"

#include "core/JsonNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// The reply's "data" read as JSON; a null document when it is not JSON.
QJsonDocument dataDocument(const EngineReply &reply) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.data.toUtf8(), &error);
    // On a parse error the result is a null document, so callers' .array() or .object() come back
    // empty.
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

} // namespace

LocatorsResult LocatorsResult::from(const EngineReply &reply) {
    LocatorsResult result{reply, {}, {}};
    if (!reply.ok())
        return result;
    const QJsonDocument document = dataDocument(reply);
    if (!document.isArray()) {
        result.listError = QStringLiteral("the data is not a list");
        return result;
    }
    for (const QJsonValue &value : document.array()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue locator = entry.value(QLatin1String("locator"));
        const QJsonValue timeout = entry.value(QLatin1String("timeout"));
        const std::optional<qint64> whole =
            timeout.isDouble() ? JsonNumbers::exact(timeout.toDouble()) : std::nullopt;
        // One bad entry discards the whole list, so the caller never gets a partial one. For
        // example, a timeout of "12" (text) or a missing locator clears everything read so far.
        if (!locator.isString() || !whole) {
            result.locators.clear();
            result.listError = QStringLiteral("an entry without locator or timeout");
            return result;
        }
        result.locators.append({locator.toString(), *whole});
    }
    return result;
}

FreeUpState FreeUpState::from(const EngineReply &reply) {
    FreeUpState state{reply, 0};
    if (reply.ok()) {
        const QJsonValue next = dataDocument(reply).object().value(QLatin1String("nextTime"));
        state.nextTime = JsonNumbers::truncated(next.toDouble(0)).value_or(0);
    }
    return state;
}

DownloadProgress DownloadProgress::from(const EngineReply &reply) {
    DownloadProgress progress;
    // A failed reply reads as an empty object, so both sizes are 0 and the status below becomes
    // "failed".
    const QJsonObject data = reply.ok() ? dataDocument(reply).object() : QJsonObject();
    progress.totalSize = data.value(QLatin1String("total_size")).toDouble();
    progress.doneSize = data.value(QLatin1String("done_size")).toDouble();
    const QJsonValue status = data.value(QLatin1String("status"));
    progress.status = status.isString() ? status.toString() : QStringLiteral("failed");
    // A successful reply without a text status is reported as such. Otherwise, any "failed" status
    // takes the reply's msg as its error; for an unreadable reply, that msg is the reason text.
    if (reply.ok() && !status.isString())
        progress.error = QStringLiteral("the progress names no status");
    else if (progress.failed())
        progress.error = reply.msg;
    return progress;
}

SignResult SignResult::from(const EngineReply &reply) {
    SignResult result{reply, {}};
    if (reply.ok())
        result.signature = dataDocument(reply).object().value(QLatin1String("signature")).toString();
    return result;
}
