#include "LogManager.h"

#include "FolderUtils.h"
#include "LogLineParser.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

std::atomic<LogManager *> g_collector{nullptr};
QtMessageHandler g_previousHandler = nullptr;

bool appendToFile(const QString &path, const QByteArray &text, QString *error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(text) != text.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

struct ReadResult {
    QList<LogEntry> entries;
    QString error;
};

// Parses the lines in [begin, end) into `out`, in file order.
bool parseRange(const char *begin, const char *end, QList<LogEntry> &out, QString &error) {
    LogLineParser parser;
    qsizetype lines = 1;
    for (const char *q = begin; q < end; ++lines) {
        const char *nl = static_cast<const char *>(std::memchr(q, '\n', size_t(end - q)));
        if (nl == nullptr)
            break;
        q = nl + 1;
    }
    out.reserve(out.size() + lines);
    const char *p = begin;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl != nullptr ? nl : end;
        if (lineEnd > p) {
            LogEntry entry;
            if (!parser.parse(QByteArrayView(p, lineEnd - p), entry, error))
                return false;
            out.append(std::move(entry));
        }
        p = lineEnd + 1;
    }
    return true;
}

ReadResult readFile(const QString &path) {
    ReadResult result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    QByteArray copy;
    const char *data = nullptr;
    qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (mapped != nullptr) {
        data = reinterpret_cast<const char *>(mapped);
    } else {
        copy = file.readAll();
        data = copy.constData();
        size = copy.size();
    }
    // Trim white space at both ends; the lines are what lies between the line breaks.
    const char *begin = data;
    const char *end = data + size;
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (begin < end && space(*begin))
        ++begin;
    while (end > begin && space(end[-1]))
        --end;

    // Large files are parsed in two halves at once, split at a line break.
    const qint64 bytes = end - begin;
    const bool split = bytes > (8 << 20) && std::thread::hardware_concurrency() > 1;
    if (!split) {
        if (!parseRange(begin, end, result.entries, result.error))
            result.entries.clear();
    } else {
        const char *mid = begin + bytes / 2;
        const char *nl = static_cast<const char *>(std::memchr(mid, '\n', size_t(end - mid)));
        mid = nl != nullptr ? nl + 1 : end;
        QList<LogEntry> second;
        QString secondError;
        QFuture<bool> other = QtConcurrent::run(
            [mid, end, &second, &secondError] { return parseRange(mid, end, second, secondError); });
        const bool firstOk = parseRange(begin, mid, result.entries, result.error);
        const bool secondOk = other.result();
        if (!firstOk) {
            result.entries.clear();
        } else if (!secondOk) {
            result.entries.clear();
            result.error = secondError;
        } else {
            result.entries.append(std::move(second));
        }
    }
    std::reverse(result.entries.begin(), result.entries.end());
    if (mapped != nullptr)
        file.unmap(mapped);
    return result;
}

} // namespace

LogManager::LogManager(QList<LogEntry> entries, QObject *parent)
    : QObject(parent), _entries(std::move(entries)), _clock([] { return QDateTime::currentDateTime(); }) {}

LogManager::~LogManager() {
    LogManager *self = this;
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
    batch.swap(_entries);
    saveLogEntry(std::move(batch)); // not awaited: the next tick runs on its own
}

QCoro::Task<> LogManager::saveLogEntry(QList<LogEntry> list) {
    const QString path = getLogFilePath(_clock());
    QByteArray text;
    text.reserve(list.size() * 128);
    for (const LogEntry &entry : list) {
        text += entry.toJsonLine();
        text += '\n';
    }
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

QList<LogEntry> LogManager::readLogEntriesNow(const QString &path) {
    ReadResult result = readFile(path);
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    return std::move(result.entries);
}

QCoro::Task<QList<LogEntry>> LogManager::readLogEntries(QString path) {
    // The entries travel in a shared box that is emptied here, so the future's own copy of the
    // result (released later, on this thread) holds nothing large.
    QFuture<std::shared_ptr<ReadResult>> read = QtConcurrent::run(
        [](const QString &file) { return std::make_shared<ReadResult>(readFile(file)); }, path);
    std::shared_ptr<ReadResult> box = co_await read;
    ReadResult result = std::move(*box);
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    co_return std::move(result.entries);
}
