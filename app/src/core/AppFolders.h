#pragma once

#include <QString>

// The client's own folders: the app data directory (the user's application data joined with
// "halvoL2") and the app storage directory (the working directory joined with "halvoL2").
namespace AppFolders {

inline const QString appFolderName = QStringLiteral("halvoL2");

// The app data directory's path, without creating it.
QString appDocDir();
// The app data directory, created if missing.
QString initAppDocDir();
// The app storage directory, created if missing.
QString initAppDocDir2();
QString currentPath();

} // namespace AppFolders
