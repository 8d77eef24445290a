/*
 * Routes the toolkit's message stream into a daily log file and reads such files back. An init()
 * call installs handleMessage as the process-wide handler and records its instance in g_collector,
 * unless another instance already collects. The handler passes every message on to the previous
 * handler, then hands the non-debug records of named categories to the collector's thread through
 * addEntry. The timer from activate() calls saveCollected every 5 seconds, which takes the pending
 * list and appends it as JSON lines on a worker thread. The read functions run
 * LogEntries::readFile on the thread pool and differ only in how errors surface.
 */
#include "logs/LogManager.h"

#include "core/OwnFiles.h"
#include "logs/FolderUtils.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// The instance whose addEntry receives records, or null while none collects; atomic because
// handleMessage runs on any thread.
std::atomic<LogManager *> g_collector{nullptr};
QtMessageHandler g_previousHandler = nullptr;

// Runs on a worker thread and returns false, with the reason in error, when the file cannot be
// opened, written or flushed.
bool appendToFile(const QString &path, const QByteArray &text, QString *error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file;
    // Read access is requested along with append so that the last byte can be read below.
    if (const QString reason = OwnFiles::openForAppend(file, path, QIODevice::ReadWrite | QIODevice::Append);
        !reason.isEmpty()) {
        *error = reason;
        return false;
    }
    // A batch cut short (the program killed, the disk full) leaves a torn last line; the next
    // batch starts on a line of its own so that its first record is not glued to it.
    QByteArray out = text;
    char last = '\n';
    // When the file is empty, or its last byte cannot be read, last stays '\n' and nothing is
    // prepended.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.getChar(&last) && last != '\n')
        out.prepend('\n');
    if (file.write(out) != out.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

LogManager::LogManager(QList<LogEntry> entries, QObject *parent)
    : QObject(parent), _entries(std::move(entries)), _clock([] { return QDateTime::currentDateTime(); }) {}

LogManager::~LogManager() {
    LogManager *self = this;
    // Only the instance that installed the handler restores the previous one; destroying any other
    // instance leaves g_collector untouched.
    if (g_collector.compare_exchange_strong(self, nullptr))
        qInstallMessageHandler(g_previousHandler);
}

QString LogManager::levelName(QtMsgType type) {
    switch (type) {
    case QtInfoMsg:
        return QStringLiteral("INFO");
    case QtWarningMsg:
        return QStringLiteral("WARNING");
    case QtCriticalMsg:
    case QtFatalMsg:
        return QStringLiteral("SEVERE");
    case QtDebugMsg:
        break;
    }
    return QString();
}

void LogManager::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Every record reaches the console as before.
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, message);
    LogManager *collector = g_collector.load();
    if (collector == nullptr || type == QtDebugMsg)
        return;
    // Only the client's named loggers feed the files; uncategorised lines and the toolkit's own
    // categories stay on the console.
    const QLatin1String category(context.category != nullptr ? context.category : "default");
    if (category == QLatin1String("default") || category.startsWith(QLatin1String("qt.")))
        return;
    LogEntry entry(levelName(type), QString(category), message);
    // Records from other threads are queued onto the collector's thread, so _entries is touched
    // only on that thread.
    if (QThread::currentThread() == collector->thread()) {
        collector->addEntry(std::move(entry));
    } else {
        QMetaObject::invokeMethod(
            collector,
            [collector, entry = std::move(entry)]() mutable { collector->addEntry(std::move(entry)); },
            Qt::QueuedConnection);
    }
}

QCoro::Task<> LogManager::init() {
    // A second init() on the same instance does not reinstall. When another instance already
    // collects, the exchange fails and this one receives no records.
    if (!_collecting) {
        _collecting = true;
        LogManager *expected = nullptr;
        if (g_collector.compare_exchange_strong(expected, this))
            g_previousHandler = qInstallMessageHandler(&LogManager::handleMessage);
    }
    QDir().mkpath(getLogDir());
    co_return;
}

void LogManager::activate() {
    if (_timer)
        throw std::logic_error("log manager already been activated");
    _timer = std::make_unique<QTimer>();
    _timer->setInterval(5000);
    connect(_timer.get(), &QTimer::timeout, this, &LogManager::saveCollected);
    _timer->start();
}

void LogManager::addEntry(LogEntry entry) {
    _entries.append(std::move(entry));
}

void LogManager::saveCollected() {
    if (_entries.isEmpty())
        return;
    QList<LogEntry> batch;
    // Swapping leaves _entries empty for the records that arrive while the batch is written.
    batch.swap(_entries);
    saveLogEntry(std::move(batch)); // not awaited: the next tick runs on its own
}

QCoro::Task<> LogManager::saveLogEntry(QList<LogEntry> list) {
    // The date comes from the clock at save time, so records collected just before midnight can
    // land in the next day's file.
    const QString path = getLogFilePath(_clock());
    QByteArray text;
    text.reserve(list.size() * 128);
    for (const LogEntry &entry : list) {
        text += entry.toJsonLine();
        text += '\n';
    }
    // The path and text are captured by value, so the worker holds its own copies while this
    // coroutine is suspended.
    QFuture<QString> write = QtConcurrent::run([path, text] {
        QString reason;
        return appendToFile(path, text, &reason) ? QString() : reason;
    });
    const QString error = co_await write;
    if (!error.isEmpty())
        qDebug().noquote() << "saveLogEntry: could not append to" << path << ":" << error;
}

QString LogManager::getLogFilePath(const QDateTime &time) {
    return QDir(getLogDir()).filePath(time.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
}

QString LogManager::getLogDir() {
    return QDir(FolderUtils::appDocDir()).filePath(QStringLiteral("logs"));
}

QString LogManager::getEdgeLog() {
    return QDir(getLogDir()).filePath(QStringLiteral("edge.log"));
}

LogEntries LogManager::readLogEntriesNow(const QString &path) {
    QString error;
    LogEntries entries = LogEntries::readFile(path, &error);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return entries;
}

QCoro::Task<LogEntries> LogManager::readLogEntries(QString path) {
    struct Read {
        LogEntries entries;
        QString error;
    };
    QFuture<Read> read = QtConcurrent::run(
        [](const QString &file) {
            Read result;
            result.entries = LogEntries::readFile(file, &result.error);
            return result;
        },
        path);
    Read result = co_await read;
    // The error is rethrown after the coroutine resumes, not on the worker.
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    co_return std::move(result.entries);
}

QCoro::Task<LogEntries> LogManager::readLogEntriesLenient(QString path) {
    QFuture<LogEntries> read = QtConcurrent::run(
        [](const QString &file) {
            QString error;
            LogEntries entries = LogEntries::readFile(file, &error, LogEntries::Mode::Lenient);
            if (!error.isEmpty())
                qDebug() << "readLogEntriesLenient:" << file << error;
            return entries;
        },
        path);
    co_return co_await read;
}
