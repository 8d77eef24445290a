/*
 * Opens dialogs through the shared `DialogHost`. A message dialog closes itself from its own
 * callback, while the single waiting indicator is remembered by id so that later calls update it
 * and `closesWaiting` targets it.
 */
#include "kit/Indicators.h"

#include "core/ServiceRegistry.h"

#include "kit/DialogHost.h"
#include "kit/KitSingleton.h"

Indicators *Indicators::instance() {
    return &ServiceRegistry::instance<Indicators>();
}

Indicators *Indicators::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

int Indicators::showMessage(const QString &title, const QString &message) {
    const QVariantMap props{
        {QStringLiteral("title"), title},
        {QStringLiteral("message"), message},
        {QStringLiteral("backText"), tr("back")},
    };
    // The callback ignores its text argument and closes the dialog by the id it is given,
    // whichever action triggered it.
    return DialogHost::instance()->open(DialogKind::Message, props,
                                        [](int id, const QString &) { DialogHost::instance()->close(id); });
}

int Indicators::showWaiting(const QString &text) {
    DialogHost *host = DialogHost::instance();
    const QVariantMap props{{QStringLiteral("text"), text}};
    // While the remembered indicator is open, its text is replaced and the same id is returned, so
    // at most one indicator stacks.
    if (host->isOpen(_waitingId)) {
        host->update(_waitingId, props);
        return _waitingId;
    }
    _waitingId = host->open(DialogKind::Loading, props, {});
    return _waitingId;
}

void Indicators::closesWaiting() {
    // Closes by the last stored id; the id is kept afterwards, not cleared.
    DialogHost::instance()->close(_waitingId);
}
