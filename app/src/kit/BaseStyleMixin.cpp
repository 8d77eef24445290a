#include "BaseStyleMixin.h"

#include "KitSingleton.h"

BaseStyleMixin *BaseStyleMixin::instance() {
    static auto *_instance = new BaseStyleMixin();
    return _instance;
}

BaseStyleMixin *BaseStyleMixin::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}
