#pragma once

#include "logs/LogEntries.h"
#include "logs/LogEntry.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// Collects the records of the client's named loggers (INFO and above) and appends them to the
// day's log file every 5 seconds. One instance for the whole run, owned by the bridge manager.
class LogManager : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit LogManager(QList<LogEntry> entries = {}, QObject *parent = nullptr);
    ~LogManager() override;

    // Starts collecting records (installs the message handler) and creates the log directory.
    QCoro::Task<> init();
    // Starts the 5-second save timer. A second call throws "log manager already been activated".
    void activate();
    // Appends the entries to today's daily file in one write; a failure loses the batch.
    QCoro::Task<> saveLogEntry(QList<LogEntry> list);
    // One tick of the save timer: hands the collected entries to saveLogEntry without waiting.
    void saveCollected();

    // The daily file for a moment: the log directory joined with its local date ("2024-05-07").
    static QString getLogFilePath(const QDateTime &time);
    static QString getLogDir();
    static QString getEdgeLog();

    // The entries of one log file, newest first; a missing file gives an empty list. Reads on
    // worker threads; the window is never blocked, and the entries' texts are decoded only when
    // asked for (LogEntries). Throws std::runtime_error when a line is not an object of four
    // texts.
    static QCoro::Task<LogEntries> readLogEntries(QString path);
    // The same read on the calling thread (the worker's part).
    static LogEntries readLogEntriesNow(const QString &path);
    // The entries of one log file as far as they can be read, newest first, on worker threads:
    // a line that is not a well-formed entry (a half-written last line after a crash, junk)
    // becomes a raw entry (LogEntries::isRaw, counted by unreadable()) instead of failing the
    // read. A missing file, or one that cannot be read at all, gives an empty list. Never throws.
    static QCoro::Task<LogEntries> readLogEntriesLenient(QString path);

    void addEntry(LogEntry entry);
    const QList<LogEntry> &entries() const { return _entries; }
    bool isActive() const { return _timer != nullptr; }
    // The clock that dates the saves (the system's local time unless replaced).
    void setClock(Clock clock) { _clock = std::move(clock); }
    // The level name a message type is recorded under; empty for types that stay on the console.
    static QString levelName(QtMsgType type);

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QList<LogEntry> _entries;
    std::unique_ptr<QTimer> _timer;
    Clock _clock;
    bool _collecting = false;
};
