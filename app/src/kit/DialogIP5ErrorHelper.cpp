/*
 * Shows the IP limit error sheet one at a time, with a fixed code and translated texts. A press
 * closes it, and "guide" opens the fault guide in the language read at show time.
 */
#include "DialogIP5ErrorHelper.h"

#include "DialogHost.h"
#include "FaultGuide.h"
#include "KitEnvironment.h"
#include "KitSingleton.h"

DialogIP5ErrorHelper *DialogIP5ErrorHelper::instance() {
    static auto *_instance = new DialogIP5ErrorHelper();
    return _instance;
}

DialogIP5ErrorHelper *DialogIP5ErrorHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

bool DialogIP5ErrorHelper::showBottomSheet() {
    if (!_guard.acquire())
        return false;
    _english = KitEnvironment::current().isEnglish();
    const QVariantMap props{
        {QStringLiteral("title"), tr("ipLimitError")},
        {QStringLiteral("codeText"), QStringLiteral("[1203]")},
        {QStringLiteral("msgText"), QLatin1Char('[') + tr("ipLimitErrorDes") + QLatin1Char(']')},
    };
    DialogHost::instance()->open(
        QStringLiteral("IP5Error"), props,
        [this](int id, const QString &action) {
            // Read before close, because close runs onClosed and frees the guard.
            const bool english = _english;
            DialogHost::instance()->close(id);
            if (action == QLatin1String("guide"))
                FaultGuide::open(english);
        },
        [this]() {
            // Also reports to KitEnvironment through upDataIpError each time the sheet goes away,
            // however it was closed.
            _guard.release();
            KitEnvironment::current().upDataIpError(QString());
        });
    return true;
}
