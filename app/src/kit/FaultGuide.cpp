/*
 * Keeps the guide's language flag in a file-level variable, English until it is set, and opens the
 * troubleshooting link for a given language through the URL launcher.
 */
#include "kit/FaultGuide.h"

#include "kit/KitLinks.h"
#include "kit/UrlLauncher.h"

namespace FaultGuide {

namespace {
bool inEnglish = true;
} // namespace

bool english() {
    return inEnglish;
}

void setEnglish(bool english) {
    inEnglish = english;
}

// Uses its argument, not the stored flag, so the caller chooses the language.
bool open(bool english) {
    return UrlLauncher::launch(KitLinks::faultGuide(english));
}

} // namespace FaultGuide
