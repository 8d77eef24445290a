/*
 * Shows the start-or-stop sheet either with a confirm callback or as an awaited ask, with a
 * DialogGuard keeping at most one open. Both paths acquire the guard before opening and release it
 * from the sheet's close callback.
 */
#include "kit/DialogActionRunHelper.h"

#include "core/ServiceRegistry.h"

#include "kit/DialogHost.h"
#include "kit/KitSingleton.h"

DialogActionRunHelper *DialogActionRunHelper::instance() {
    return &ServiceRegistry::instance<DialogActionRunHelper>();
}

DialogActionRunHelper *DialogActionRunHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

bool DialogActionRunHelper::showBottomSheet(std::function<void()> onConfirm, std::optional<QString> errorDes,
                                            bool isRun) {
    // A sheet is already open: nothing opens and the caller learns it from false.
    if (!_guard.acquire())
        return false;
    DialogHost::instance()->open(
        DialogKind::ActionRun, props(errorDes, isRun),
        [onConfirm = std::move(onConfirm)](int id, const QString &action) {
            // Every action closes the sheet first; only "confirm" with a callback set goes on to
            // run it.
            DialogHost::instance()->close(id);
            if (action == QLatin1String("confirm") && onConfirm)
                onConfirm();
        },
        [this]() { _guard.release(); });
    return true;
}

QVariantMap DialogActionRunHelper::props(const std::optional<QString> &errorDes, bool isRun) const {
    QString description;
    // A given errorDes replaces the default text, even when it is empty.
    if (errorDes)
        description = *errorDes;
    else
        description = isRun ? tr("bindingErrorNode") : tr("stopErrorNode");
    return {
        {QStringLiteral("title"), isRun ? tr("startNodeContinue") : tr("stopNodeContinue")},
        {QStringLiteral("description"), description},
    };
}

QCoro::Task<DialogAnswer> DialogActionRunHelper::ask(QObject *owner, std::optional<QString> errorDes,
                                                     bool isRun) {
    // Busy: no sheet opens, and the answer for id 0 is returned, which ends at once as closed.
    if (!_guard.acquire())
        return DialogHost::instance()->answer(owner, 0);
    DialogHost *host = DialogHost::instance();
    const int id = host->openAsk(DialogKind::ActionRun, props(errorDes, isRun), [this] { _guard.release(); });
    return host->answer(owner, id);
}
