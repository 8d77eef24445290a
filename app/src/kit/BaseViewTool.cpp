/*
 * Page-wide helpers that forward maps from QML to the success and error sheets and open links,
 * reporting a failed open with a message dialog.
 */
#include "kit/BaseViewTool.h"

#include "core/ServiceRegistry.h"

#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogSuccessfullyFailureHelper.h"
#include "kit/Indicators.h"
#include "kit/KitLinks.h"
#include "kit/KitSingleton.h"
#include "kit/UrlLauncher.h"

#include <QDebug>
#include <QPointer>

BaseViewTool *BaseViewTool::instance() {
    return &ServiceRegistry::instance<BaseViewTool>();
}

BaseViewTool *BaseViewTool::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

// Only title and content are taken; a missing key passes an invalid QVariant, and the button label
// is the translation of "back".
void BaseViewTool::showTipDialog(const QVariantMap &map) {
    DialogSuccessfullyFailureHelper::instance()->showBottomSheet({
        {QStringLiteral("title"), map.value(QStringLiteral("title"))},
        {QStringLiteral("content"), map.value(QStringLiteral("content"))},
        {QStringLiteral("btn"), tr("back")},
    });
}

void BaseViewTool::onExceptionPrompt(const QVariantMap &map) {
    DialogCommonErrorHelper::instance()->showBottomSheet({
        {QStringLiteral("error"), map.value(QStringLiteral("error"))},
        {QStringLiteral("code"), map.value(QStringLiteral("code"))},
        {QStringLiteral("msg"), map.value(QStringLiteral("msg"))},
    });
}

// The view may be destroyed while the launch runs; the QPointer notices that, and hadContext keeps
// a null context (no view at all) apart from a destroyed one, so only a destroyed view suppresses
// the message.
bool BaseViewTool::openUrl(QObject *context, const QString &url) {
    const bool hadContext = context != nullptr;
    const QPointer<QObject> view(context);
    if (UrlLauncher::launch(url, UrlLauncher::Report::ByCaller))
        return true;
    if (!hadContext || view)
        Indicators::instance()->showMessage(tr("openUrlError"), url);
    return false;
}

bool BaseViewTool::openOfficialWebsite(QObject *context) {
    return openUrl(context, KitLinks::officialWebsite());
}

bool BaseViewTool::jumpToWeb(QObject *context, const QString &url) {
    qDebug().noquote() << "launchURL:" << url;
    return openUrl(context, url);
}
