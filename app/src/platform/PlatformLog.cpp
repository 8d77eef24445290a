/*
 * Routes log lines to a replaceable writer. appLog copies the current writer while holding a
 * mutex, then calls it after unlocking, so a slow writer does not block setWriter or other
 * loggers. With no writer set, lines go to _appendToFile. That function serialises file writes
 * with its own mutex and reopens the file for each line.
 */
#include "platform/PlatformLog.h"

#include "core/OwnFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

namespace {

QMutex &writerMutex() {
    static QMutex mutex;
    return mutex;
}

// A function-local static is built on first use, so logging works even during the start or end of
// static initialisation.
PlatformLog::Writer &currentWriter() {
    static PlatformLog::Writer writer;
    return writer;
}

} // namespace

void PlatformLog::appLog(const QString &message) {
    // This local copy keeps the writer alive even if setWriter replaces it during the call.
    Writer writer;
    {
        QMutexLocker lock(&writerMutex());
        writer = currentWriter();
    }
    if (writer)
        writer(message);
    else
        _appendToFile(message);
}

void PlatformLog::setWriter(Writer writer) {
    QMutexLocker lock(&writerMutex());
    currentWriter() = std::move(writer);
}

QString PlatformLog::defaultLogPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(QDir(base).filePath(QStringLiteral("halvoL2"))).filePath(QStringLiteral("app_log.txt"));
}

// The folder is created on every call, so the log survives its directory being removed.
void PlatformLog::_appendToFile(const QString &message) {
    static QMutex fileMutex;
    QMutexLocker lock(&fileMutex);
    const QString path = defaultLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file;
    // A non-empty return is an error, and the line is dropped without any report.
    if (!OwnFiles::openForAppend(file, path).isEmpty())
        return;
    // The timestamp is in local time, with no spaces.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    file.write((stamp + QStringLiteral(": ") + message + QLatin1Char('\n')).toUtf8());
}
