#pragma once

#include <QString>

namespace AppInfo {

// The program's version, from the build's package information.
inline QString version() {
    return QStringLiteral(HALVO_VERSION);
}

} // namespace AppInfo
