/*
 * Forwards the app-folder queries and deletes old dated log files on a worker. cleanOldLogsIn does
 * the work; the cleanOldLogs overloads and startLogCleaner await it, using the log folder from
 * LogManager.
 */
#include "logs/FolderUtils.h"

#include "core/AppFolders.h"
#include "logs/IsoDateTime.h"
#include "logs/LogManager.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent>

QString FolderUtils::appDocDir() {
    return AppFolders::appDocDir();
}

QString FolderUtils::initAppDocDir() {
    return AppFolders::initAppDocDir();
}

QString FolderUtils::initAppDocDir2() {
    return AppFolders::initAppDocDir2();
}

QString FolderUtils::getCurrentPath() {
    return AppFolders::currentPath();
}

// True when the entry's file name parses as a date-time; cleanOldLogsIn applies it to files.
bool FolderUtils::_isValidDateDirectory(const QString &path) {
    return IsoDateTime::parseMicros(QFileInfo(path).fileName()).has_value();
}

void FolderUtils::cleanOldLogsIn(const QString &logDir, const QDateTime &now) {
    const QFileInfoList files = QDir(logDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QList<QFileInfo> daily;
    for (const QFileInfo &file : files) {
        if (_isValidDateDirectory(file.filePath()))
            daily.append(file);
    }
    // With fewer than eight dated files, all are kept however old. From eight on, each file
    // stamped more than a week (604800 s) before now is removed, compared in microseconds since
    // the epoch.
    if (daily.size() < 8)
        return;
    const qint64 cut = now.addSecs(-604800).toMSecsSinceEpoch() * 1000;
    for (const QFileInfo &file : daily) {
        const std::optional<qint64> day = IsoDateTime::parseMicros(file.fileName());
        if (day && *day < cut)
            QFile::remove(file.filePath()); // a file that cannot be deleted is skipped
    }
}

QCoro::Task<> FolderUtils::cleanOldLogs() {
    co_await cleanOldLogs(QDateTime::currentDateTime());
}

QCoro::Task<> FolderUtils::cleanOldLogs(QDateTime now) {
    QFuture<void> clean = QtConcurrent::run(&FolderUtils::cleanOldLogsIn, LogManager::getLogDir(), now);
    co_await clean;
}

QCoro::Task<> FolderUtils::startLogCleaner() {
    co_await cleanOldLogs();
}
