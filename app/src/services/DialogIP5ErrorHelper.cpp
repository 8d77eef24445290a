/*
 * Opens the IP-limit error sheet through the dialog host, with a guard that keeps it to one at a
 * time. The close handler releases the guard and clears the node's last error. The "guide" action
 * opens the fault guide in the language noted when the sheet opened.
 */
#include "services/DialogIP5ErrorHelper.h"

#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogHost.h"
#include "kit/FaultGuide.h"
#include "kit/KitSingleton.h"
#include "services/GlobalService.h"

DialogIP5ErrorHelper *DialogIP5ErrorHelper::instance() {
    return &ServiceRegistry::instance<DialogIP5ErrorHelper>();
}

DialogIP5ErrorHelper *DialogIP5ErrorHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

bool DialogIP5ErrorHelper::showBottomSheet() {
    // False while a sheet is already showing; the guard stays held until the close handler runs.
    if (!_guard.acquire())
        return false;
    _english = FaultGuide::english();
    const QVariantMap props{
        {QStringLiteral("title"), tr("ipLimitError")},
        {QStringLiteral("codeText"), QStringLiteral("[1203]")},
        {QStringLiteral("msgText"), QLatin1Char('[') + tr("ipLimitErrorDes") + QLatin1Char(']')},
    };
    DialogHost::instance()->open(
        DialogKind::IP5Error, props,
        [this](int id, const QString &action) {
            // Copied before the dialog is closed, so the guide uses the language noted at opening.
            const bool english = _english;
            DialogHost::instance()->close(id);
            if (action == QLatin1String("guide"))
                FaultGuide::open(english);
        },
        [this]() {
            _guard.release();
            NodeState::instance().setLastError(QString());
        });
    return true;
}
