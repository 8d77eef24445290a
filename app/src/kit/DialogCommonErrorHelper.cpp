/*
 * Shows the error sheet one at a time. showBottomSheet takes the guard, builds the bracketed code
 * and message texts and opens a CommonError dialog. A press closes it and may open the fault
 * guide. The dialog's onClosed hook frees the guard and forgets the id.
 */
#include "kit/DialogCommonErrorHelper.h"

#include "core/ServiceRegistry.h"

#include "kit/DialogHost.h"
#include "kit/FaultGuide.h"
#include "kit/KitSingleton.h"

DialogCommonErrorHelper *DialogCommonErrorHelper::instance() {
    return &ServiceRegistry::instance<DialogCommonErrorHelper>();
}

DialogCommonErrorHelper *DialogCommonErrorHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

bool DialogCommonErrorHelper::showBottomSheet(const QVariantMap &map, std::function<void()> callback) {
    if (!_guard.acquire())
        return false;
    _english = FaultGuide::english();
    _callback = std::move(callback);
    // Missing keys read as empty, so a map with only "code" 500 gives codeText "[500]" and msgText
    // "[]".
    const QVariantMap props{
        {QStringLiteral("title"), map.value(QStringLiteral("error")).toString()},
        {QStringLiteral("codeText"),
         QLatin1Char('[') + map.value(QStringLiteral("code")).toString() + QLatin1Char(']')},
        {QStringLiteral("msgText"),
         QLatin1Char('[') + map.value(QStringLiteral("msg")).toString() + QLatin1Char(']')},
    };
    _dialogId = DialogHost::instance()->open(
        DialogKind::CommonError, props, [this](int id, const QString &action) { onAction(id, action); },
        [this]() {
            _dialogId = 0;
            _guard.release();
        });
    return true;
}

void DialogCommonErrorHelper::closeCommonErrorDialog() {
    if (_dialogId != 0)
        DialogHost::instance()->close(_dialogId);
}

void DialogCommonErrorHelper::onAction(int id, const QString &action) {
    // The language is read before close, so it keeps the value taken when this sheet was shown
    // even if a new sheet is shown while this one closes.
    const bool english = _english;
    DialogHost::instance()->close(id);
    if (action == QLatin1String("guide"))
        FaultGuide::open(english);
}
