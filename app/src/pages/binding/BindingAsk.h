#pragma once

#include <QString>
#include <QVariantMap>

// The binding confirmation (BindingDialog.qml, hosted by the dialog overlay): the information
// picture, the warning that binding cannot be undone, the account's e-mail and wallet address,
// and "Confirm binding". Its answer is "confirm", or "close" from its close icon.
struct BindingAsk {
    static inline const QString source = QStringLiteral("qrc:/qt/qml/Halvo/Binding/BindingDialog.qml");

    QString email;
    QString walletAddress;

    QVariantMap props() const;
};
