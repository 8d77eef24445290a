#pragma once

#include <QString>

// The client's own folders: the app data directory (the user's application data joined with
// "halvoL2") and the app storage directory. On Windows the working directory is the program's
// own, and the app storage directory is the working directory joined with "halvoL2". Elsewhere the
// working directory is wherever the program was started from, so the app storage directory is the
// app data directory, under the user's data folder (XDG_DATA_HOME on Linux).
namespace AppFolders {

inline const QString appFolderName = QStringLiteral("halvoL2");

// The app data directory's path, without creating it.
QString appDocDir();
// The app data directory, created if missing.
QString initAppDocDir();
// The app storage directory's path, without creating it.
QString appStorageDir();
// The app storage directory, created if missing.
QString initAppDocDir2();
QString currentPath();

} // namespace AppFolders
