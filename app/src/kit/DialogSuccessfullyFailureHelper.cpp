/*
 * Shows the guarded result sheet with a title, a text and one button label taken from the caller's
 * map. Any press closes it, and only "button" runs the caller's callback.
 */
#include "kit/DialogSuccessfullyFailureHelper.h"

#include "core/ServiceRegistry.h"

#include "kit/DialogHost.h"
#include "kit/KitSingleton.h"

DialogSuccessfullyFailureHelper *DialogSuccessfullyFailureHelper::instance() {
    return &ServiceRegistry::instance<DialogSuccessfullyFailureHelper>();
}

DialogSuccessfullyFailureHelper *DialogSuccessfullyFailureHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

bool DialogSuccessfullyFailureHelper::showBottomSheet(const QVariantMap &map,
                                                      std::function<void()> callback) {
    if (!_guard.acquire())
        return false;
    // Missing keys give empty texts, as QVariant::toString of an absent value is empty.
    const QVariantMap props{
        {QStringLiteral("title"), map.value(QStringLiteral("title")).toString()},
        {QStringLiteral("content"), map.value(QStringLiteral("content")).toString()},
        {QStringLiteral("btn"), map.value(QStringLiteral("btn")).toString()},
    };
    DialogHost::instance()->open(
        DialogKind::SuccessfullyFailure, props,
        [callback = std::move(callback)](int id, const QString &action) {
            // Closed before the callback runs, so the guard is already free and the callback may
            // show another sheet.
            DialogHost::instance()->close(id);
            if (action == QLatin1String("button") && callback)
                callback();
        },
        [this]() { _guard.release(); });
    return true;
}
