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

QString initAppDocDir2() {
    const QString path = QDir(currentPath()).filePath(appFolderName);
    QDir().mkpath(path);
    return path;
}

QString currentPath() {
    return QDir::currentPath();
}

} // namespace AppFolders
