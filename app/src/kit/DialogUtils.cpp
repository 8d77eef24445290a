/*
 * Decides whether the update dialog may open. The offered version is always handed to the
 * environment first, and the dialog is requested only when nothing blocks it. The `QJSValue`
 * overload wraps a view's function and takes the same path.
 */
#include "kit/DialogUtils.h"

#include "core/ServiceRegistry.h"

#include "kit/JsCallback.h"
#include "kit/KitEnvironment.h"
#include "kit/KitSingleton.h"

DialogUtils *DialogUtils::instance() {
    return &ServiceRegistry::instance<DialogUtils>();
}

DialogUtils *DialogUtils::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

bool DialogUtils::openUpdateAppDialog(const QVariantMap &map, std::function<void()> callback) {
    KitEnvironment &environment = KitEnvironment::current();
    environment.setNewVer(map.value(QStringLiteral("ver")).toString(),
                          map.value(QStringLiteral("url")).toString(),
                          map.value(QStringLiteral("cid"), QString()).toString());
    // The version is passed on before these checks, so it reaches the environment even when the
    // dialog is refused.
    if (environment.loadingWaiting() || environment.bannerLoading() || !environment.hasNewVersion())
        return false;
    // The callback runs before the request is emitted, and only when the dialog will be asked for.
    if (callback)
        callback();
    emit updateDialogRequested(550);
    return true;
}

bool DialogUtils::openUpdateAppDialog(const QVariantMap &map, const QJSValue &callback) {
    return openUpdateAppDialog(map, JsCallback::wrap(callback));
}
