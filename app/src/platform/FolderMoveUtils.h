#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// Folder helpers of the storage migration: real paths, the copy of the storage folder with
// its result kept in the preference "copyFileStatus", and item counts.
class FolderMoveUtils {
public:
    // Access to the preference entries ("copyFileStatus"); a missing entry reads as "".
    struct StatusStore {
        std::function<QString(const QString &key)> getString;
        std::function<void(const QString &key, const QString &value)> setString;
    };

    // The path with every symbolic link and junction resolved, in native separators; the
    // path as given (cleaned) when it cannot be resolved.
    static QCoro::Task<QString> _getRealPath(QString path);

    // Copies source into target with NativeTool::copyFile. "ok": "copyFileStatus" ← "ok".
    // "kill": when "copyFileStatus" reads "cancel" (the member stopped the copy) it stays
    // "cancel" and the result is "cancel"; otherwise it becomes "kill". Any other result (the
    // copy could not be run) is returned as it is and the entry is left alone.
    static QCoro::Task<QString> moveFolder(QString source, QString target);
    // The same copy with the same results, except that a completed copy leaves the entry as it
    // is: the storage migration keeps it "copying" until the copy is checked and the
    // configuration switched, so a crash in between is still cleaned up as an unfinished copy.
    static QCoro::Task<QString> copyFolder(QString source, QString target);

    // Number of files and folders below folder, links neither counted nor followed; 0 when
    // the folder cannot be read.
    static QCoro::Task<int> countItems(QString folder);

    // Where "copyFileStatus" is kept; by default an in-memory table (the program points it
    // at its preferences store).
    static void setStatusStore(StatusStore store);
    static QString copyFileStatus();
    static void setCopyFileStatus(const QString &value);
};
