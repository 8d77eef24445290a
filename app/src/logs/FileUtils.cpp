/*
 * Appends timestamped lines to the app log on QtConcurrent workers, and callers can await each
 * write. writeNoteToKeep also stores its line in _kept. deleteLogFile writes those lines back
 * after removing the file, so the notes outlive a deletion.
 */
#include "logs/FileUtils.h"

#include "core/OwnFiles.h"
#include "core/ServiceRegistry.h"

#include "logs/FolderUtils.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QtConcurrent>

namespace {

void appendText(const QString &path, const QByteArray &line) {
    QFile file;
    // openForAppend reports a failure as a non-empty error text; the line is then dropped with a
    // console message.
    if (const QString error = OwnFiles::openForAppend(file, path); !error.isEmpty()) {
        qDebug().noquote() << "writeToLogFile: could not append to" << path << ":" << error;
        return;
    }
    // One write per line, so lines of concurrent writers never interleave.
    if (file.write(line) != line.size() || !file.flush())
        qDebug().noquote() << "writeToLogFile: could not append to" << path << ":" << file.errorString();
}

void appendLine(const QString &path, const QString &message) {
    // The time is read when the worker runs, not when writeToLogFile was called.
    appendText(path, FileUtils::formatLine(QDateTime::currentDateTime(), message));
}

} // namespace

FileUtils &FileUtils::instance() {
    return ServiceRegistry::instance<FileUtils>();
}

QString FileUtils::logFilePath() {
    return QDir(FolderUtils::appDocDir()).filePath(QStringLiteral("app_log.txt"));
}

// The line uses local time to the second, with an underscore between date and time and dashes in
// the time; the newline is part of the returned UTF-8 bytes.
QByteArray FileUtils::formatLine(const QDateTime &time, const QString &message) {
    return (time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(": ") + message +
            QLatin1Char('\n'))
        .toUtf8();
}

QCoro::Task<> FileUtils::writeToLogFile(QString message) {
    const QString path = QDir(FolderUtils::initAppDocDir()).filePath(QStringLiteral("app_log.txt"));
    QFuture<void> write = QtConcurrent::run(appendLine, path, message);
    co_await write;
}

QCoro::Task<> FileUtils::writeNoteToKeep(QString message) {
    // Unlike writeToLogFile, this stamps the line at call time, and the same bytes are both kept
    // and written.
    const QByteArray line = formatLine(QDateTime::currentDateTime(), message);
    _kept << line;
    const QString path = QDir(FolderUtils::initAppDocDir()).filePath(QStringLiteral("app_log.txt"));
    QFuture<void> write = QtConcurrent::run(appendText, path, line);
    co_await write;
}

QCoro::Task<> FileUtils::deleteLogFile() {
    const QString path = logFilePath();
    QFile file(path);
    if (!file.exists()) {
        qDebug() << "Log file does not exist";
    } else if (file.remove()) {
        qDebug() << "Log file deleted successfully";
    } else {
        qDebug().noquote() << "Failed to delete log file: " + file.errorString();
    }
    // The kept lines already end in newlines, so joining them with no separator restores them.
    // With none kept, no new file is made.
    if (!_kept.isEmpty()) {
        QFuture<void> write = QtConcurrent::run(appendText, path, _kept.join());
        co_await write;
    }
}
