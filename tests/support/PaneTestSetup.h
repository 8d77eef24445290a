#pragma once

// What the tests of a settings pane against a local network do first: the client's services
// wired as the program wires them (translations, preferences, the typed registry), the texts in
// English, and the devnet started (its addresses become the client's).
#include "services/LangTranslations.h"
#include "services/LocaleController.h"
#include "startup/AppWiring.h"
#include "store/PreferencesHelper.h"

#include "DevnetFixture.h"

namespace PaneTestSetup {

// Empty when the devnet started; else why not.
inline QString start(DevnetFixture &devnet) {
    LangTranslations::instance();
    PreferencesHelper::init();
    AppWiring::install();
    LocaleController::instance()->setLanguage(QStringLiteral("en"), QStringLiteral("US"));
    return devnet.start();
}

} // namespace PaneTestSetup
