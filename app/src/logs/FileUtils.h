#pragma once

#include <QByteArrayList>
#include <QCoroTask>
#include <QString>

// The plain start-up and diagnostics log "app_log.txt" in the app data directory: one line per
// message, "yyyy-MM-dd_HH-mm-ss: message". One instance, created on first use.
class FileUtils {
public:
    static FileUtils &instance();

    // Appends one line on a background worker; completes when the line is written. A failure
    // reaches only the console.
    QCoro::Task<> writeToLogFile(QString message);
    // Appends one line as writeToLogFile does, and keeps it through deleteLogFile for the rest
    // of the run (a note about damage repaired at start-up, which the member may need to read).
    QCoro::Task<> writeNoteToKeep(QString message);
    // Deletes "app_log.txt" (console lines only); the notes to keep are written back.
    QCoro::Task<> deleteLogFile();

    static QString logFilePath();
    // The line written for a message at a local time.
    static QByteArray formatLine(const QDateTime &time, const QString &message);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    FileUtils() = default;

    QByteArrayList _kept;
};
