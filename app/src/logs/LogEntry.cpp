/*
 * Builds, converts and writes single log entries. The constructor stamps a missing time, fromJson
 * reads the four texts from a decoded object, and toJson and toJsonLine write them back with the
 * level shortened. timestamp formats a clock reading as local time down to the microsecond.
 */
#include "logs/LogEntry.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <stdexcept>

// Only a null ts, which is the default argument, takes the current time; an empty but non-null one
// is kept as given.
LogEntry::LogEntry(QString level, QString logger, QString msg, QString ts)
    : level(std::move(level)), ts(ts.isNull() ? timestamp() : std::move(ts)), msg(std::move(msg)),
      logger(std::move(logger)) {}

LogEntry LogEntry::fromJson(const QJsonObject &object) {
    LogEntry entry;
    const auto text = [&object](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            throw std::runtime_error(std::string("log line: \"") + key + "\" is not a text");
        return value.toString();
    };
    entry.level = text("level");
    entry.ts = text("ts");
    entry.msg = text("msg");
    entry.logger = text("logger");
    return entry;
}

// For example "Level.INFO" gives "INFO" and "INFO" stays as it is; a name ending in a dot gives an
// empty text.
QString LogEntry::shortLevel(const QString &level) {
    const qsizetype dot = level.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? level : level.mid(dot + 1);
}

QJsonObject LogEntry::toJson() const {
    return QJsonObject{{QStringLiteral("level"), shortLevel(level)},
                       {QStringLiteral("ts"), ts},
                       {QStringLiteral("msg"), msg},
                       {QStringLiteral("logger"), logger}};
}

QByteArray LogEntry::toJsonLine() const {
    // QJsonObject sorts its keys; the line keeps level, ts, msg, logger in this order.
    nlohmann::ordered_json line;
    line["level"] = shortLevel(level).toStdString();
    line["ts"] = ts.toStdString();
    line["msg"] = msg.toStdString();
    line["logger"] = logger.toStdString();
    // Indent -1 gives the compact form and ensure_ascii false keeps non-ASCII characters as they
    // are; invalid UTF-8 in a text is replaced instead of making dump throw.
    return QByteArray::fromStdString(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString LogEntry::timestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    qint64 millis = micros / 1000;
    // In C++ the remainder takes the sign of micros, so a time before 1970 borrows one millisecond
    // to bring rest into 0..999: -1500 µs gives millis -1 and rest -500, which become -2 and 500.
    qint64 rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        --millis;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // rest is the microseconds after the last whole millisecond, padded to three digits, so 45 is
    // appended as "045".
    if (rest != 0)
        text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}
