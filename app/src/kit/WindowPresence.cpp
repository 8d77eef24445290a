/*
 * Keeps one process-wide presence flag that is never deleted and starts true; setOnScreen emits
 * only when the value changes.
 */
#include "kit/WindowPresence.h"

#include "kit/KitSingleton.h"

WindowPresence *WindowPresence::instance() {
    static auto *_instance = new WindowPresence();
    return _instance;
}

WindowPresence *WindowPresence::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

void WindowPresence::setOnScreen(bool onScreen) {
    if (_onScreen == onScreen)
        return;
    _onScreen = onScreen;
    emit onScreenChanged();
}
