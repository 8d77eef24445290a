#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <chrono>

// One log line: {"level", "ts", "msg", "logger"}, all texts, in that order.
struct LogEntry {
    QString level;
    QString ts;
    QString msg;
    QString logger;

    LogEntry() = default;
    // `ts` defaults to the current local time (timestamp()).
    LogEntry(QString level, QString logger, QString msg, QString ts = QString());

    // Takes the four keys of a decoded line; throws std::runtime_error when one is missing or
    // not a text.
    static LogEntry fromJson(const QJsonObject &object);
    // The line's object, keys in order, level reduced to its part after the last ".".
    QJsonObject toJson() const;
    // The compact JSON text of toJson with its keys in order, without the line break.
    QByteArray toJsonLine() const;

    // Local time "yyyy-MM-dd HH:mm:ss.zzz", with three more digits of microseconds when they
    // are not zero.
    static QString timestamp(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
    // The part of a level name after its last ".", or all of it.
    static QString shortLevel(const QString &level);

    bool operator==(const LogEntry &other) const = default;
};

// Four implicitly shared texts: moved in memory as plain bytes when a list grows.
Q_DECLARE_TYPEINFO(LogEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(LogEntry)
