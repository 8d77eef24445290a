#include "kit/FaultGuide.h"

#include "kit/KitLinks.h"
#include "kit/UrlLauncher.h"

#include <QDebug>

namespace FaultGuide {

bool open(bool english) {
    const QString address = KitLinks::faultGuide(english);
    if (UrlLauncher::launch(address))
        return true;
    qDebug().noquote() << QStringLiteral("Could not launch ") + address;
    return false;
}

} // namespace FaultGuide
