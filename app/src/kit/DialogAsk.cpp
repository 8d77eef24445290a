/*
 * Turns the two ask descriptions into the props maps their views read, with translated default
 * button texts in place of empty ones; each kind uses its own key names.
 */
#include "kit/DialogAsk.h"

#include <QCoreApplication>

namespace {

// Empty text becomes the translation of key in the DialogAsk context, so a ConfirmAsk without
// confirmText gets the "confirmBtn" translation.
QString orDefault(const QString &text, const char *key) {
    return text.isEmpty() ? QCoreApplication::translate("DialogAsk", key) : text;
}

} // namespace

QVariantMap ConfirmAsk::props() const {
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), content},
        {QStringLiteral("rightText"), orDefault(confirmText, "confirmBtn")},
        {QStringLiteral("leftText"), orDefault(cancelText, "cancelBtn")},
        {QStringLiteral("showLeft"), showCancel},
    };
}

QVariantMap ConfirmImageAsk::props() const {
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), content},
        {QStringLiteral("confirmText"), orDefault(confirmText, "confirmBtn")},
        {QStringLiteral("cancelText"), orDefault(cancelText, "cancelBtn")},
        {QStringLiteral("cancelBtn"), showCancel},
    };
}
