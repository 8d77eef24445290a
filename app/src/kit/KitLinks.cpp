/*
 * Supplies the fixed web addresses the kit opens; the fault guide returns its English or its
 * Chinese page depending on the flag.
 */
#include "kit/KitLinks.h"

namespace KitLinks {

QString officialWebsite() {
    return QStringLiteral("https://halvo.network");
}

QString faultGuide(bool english) {
    return english ? QStringLiteral("https://docs.halvo.network/en/node/troubleshooting")
                   : QStringLiteral("https://docs.halvo.network/zh/node/troubleshooting");
}

} // namespace KitLinks
