/*
 * Returns the version that the build defines as a macro for this file.
 */
#include "core/AppInfo.h"

QString AppInfo::version() {
    return QStringLiteral(HALVO_VERSION);
}
