/*
 * Builds the client's folder paths from Qt's standard locations and the working directory. The
 * init functions create the folder with any missing parents and return its path whether or not
 * that succeeded.
 */
#include "core/AppFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace AppFolders {

QString appDocDir() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(appFolderName);
}

QString initAppDocDir() {
    const QString path = appDocDir();
    QDir().mkpath(path);
    return path;
}

QString appStorageDir() {
#ifdef Q_OS_WIN
    return QDir(currentPath()).filePath(appFolderName);
#else
    return appDocDir();
#endif
}

QString initAppDocDir2() {
    const QString path = appStorageDir();
    QDir().mkpath(path);
    return path;
}

QString currentPath() {
    return QDir::currentPath();
}

} // namespace AppFolders
