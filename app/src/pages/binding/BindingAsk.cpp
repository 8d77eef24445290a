/*
 * Builds the property map the dialog overlay hands to the binding confirmation view: the view's
 * source, the account's e-mail and wallet address, and each label translated under the
 * "BindingAsk" context.
 */
#include "pages/binding/BindingAsk.h"

#include <QCoreApplication>

namespace {

QString text(const char *key) {
    return QCoreApplication::translate("BindingAsk", key);
}

} // namespace

QVariantMap BindingAsk::props() const {
    return {
        {QStringLiteral("source"), source},
        {QStringLiteral("checkInfo"), text("checkInfo")},
        {QStringLiteral("belongs"), text("belongs")},
        {QStringLiteral("emailLabel"), text("email")},
        {QStringLiteral("email"), email},
        {QStringLiteral("walletLabel"), text("walletAddress")},
        {QStringLiteral("walletAddress"), walletAddress},
        {QStringLiteral("confirmText"), text("confirmBinding")},
    };
}
