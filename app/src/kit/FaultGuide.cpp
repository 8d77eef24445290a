#include "kit/FaultGuide.h"

#include "kit/KitLinks.h"
#include "kit/UrlLauncher.h"

namespace FaultGuide {

bool open(bool english) {
    return UrlLauncher::launch(KitLinks::faultGuide(english));
}

} // namespace FaultGuide
