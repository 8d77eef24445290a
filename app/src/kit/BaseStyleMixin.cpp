/*
 * Returns the registry's single style object, to C++ through instance and to the QML engine
 * through kitSingleton.
 */
#include "kit/BaseStyleMixin.h"

#include "core/ServiceRegistry.h"

#include "kit/KitSingleton.h"

BaseStyleMixin *BaseStyleMixin::instance() {
    return &ServiceRegistry::instance<BaseStyleMixin>();
}

BaseStyleMixin *BaseStyleMixin::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}
