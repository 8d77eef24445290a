#pragma once

#include <QCoreApplication>
#include <QString>

namespace AppInfo {

// The program's version, from the build's package information (defined in AppInfo.cpp alone,
// so a new version rebuilds one file).
QString version();

// Names the application; its data folders, and the running instance's socket, follow from it.
inline void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("halvo_network"));
    QCoreApplication::setOrganizationName(QStringLiteral("Halvo"));
}

} // namespace AppInfo
