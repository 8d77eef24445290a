#pragma once

#include "core/AppFolders.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

// The client's folders (app data directory, app storage directory, working directory), the
// preferences file's removal at start-up, and the cleaner of old daily log files. The copy and
// move helpers of storage folders live with the platform utilities.
class FolderUtils {
public:
    // The folder that holds the client's own files, under the user's application data and
    // under the working directory.
    static inline const QString appFolderName = AppFolders::appFolderName;
    // The app data directory: the user's application-support folder joined with "halvoL2",
    // created if missing.
    static QString initAppDocDir();
    // The app storage directory (see AppFolders), created if missing.
    static QString initAppDocDir2();
    // The app data directory's path, without creating it.
    static QString appDocDir();
    static QString getCurrentPath();

    // Runs cleanOldLogs and waits for it; called by the home page's housekeeping tick.
    static QCoro::Task<> startLogCleaner();
    // With 8 or more daily log files, deletes the ones dated more than 7 days before now.
    static QCoro::Task<> cleanOldLogs();
    static QCoro::Task<> cleanOldLogs(QDateTime now);
    // The same work, on the calling thread.
    static void cleanOldLogsIn(const QString &logDir, const QDateTime &now);

    // True when the base name of the path parses as a date ("2024-05-07").
    static bool _isValidDateDirectory(const QString &path);
};
