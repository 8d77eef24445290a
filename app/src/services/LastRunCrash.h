#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a run ended by a fatal signal left behind: the crash handler writes "last_crash.txt" in
// the app data directory as the program dies; the next start reads it once, notes it in the
// application log, moves it aside as "last_crash.seen.txt" and keeps it here until the home page
// tells the member.
class LastRunCrash {
public:
    struct Record {
        int signal = 0;     // 0 when the marker does not say
        QString signalName; // "SIGSEGV", or empty
        qint64 time = 0;    // seconds since the epoch, 0 when the marker does not say
        bool inEngine = false;
        QString method; // the engine method that was running, when inEngine
    };

    static inline const QString markerName = QStringLiteral("last_crash.txt");
    static inline const QString seenName = QStringLiteral("last_crash.seen.txt");
    // More than this is not read: the handler writes a few short lines.
    static constexpr qint64 kMaxMarkerBytes = 4096;

    // The marker's "key=value" lines; what cannot be read is left at its default.
    static Record parse(const QByteArray &text);
    // Reads the marker in `folder` when there is one, moves it aside (replacing an older one) and
    // keeps the record for takeNotice.
    static std::optional<Record> collect(const QString &folder);
    // The application log's line for a record.
    static QString logLine(const Record &record);

    // The record the home page has not told yet; empty after the first call.
    static std::optional<Record> takeNotice();
    static void setNotice(std::optional<Record> record);

private:
    static std::optional<Record> _notice;
};
