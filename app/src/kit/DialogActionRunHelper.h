#pragma once

#include "kit/DialogAsk.h"
#include "kit/DialogGuard.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

// The sheet that offers to start (or stop) the node before an action that needs it.
// One at a time.
class DialogActionRunHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DialogActionRunHelper *instance();
    static DialogActionRunHelper *create(QQmlEngine *, QJSEngine *);

    // "Confirm" closes the sheet, then calls onConfirm. Without errorDes the text explains why
    // the node must run (isRun) or stop. False when a sheet of this kind is already shown.
    bool showBottomSheet(std::function<void()> onConfirm, std::optional<QString> errorDes = std::nullopt,
                         bool isRun = true);
    bool isShowing() const { return _guard.isSet(); }

    // The sheet as an ask (see DialogHost::ask): ends with "confirm", "cancel" or "close", or at
    // once with a closed answer when a sheet of this kind is already shown.
    QCoro::Task<DialogAnswer> ask(QObject *owner, std::optional<QString> errorDes, bool isRun);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogActionRunHelper() = default;
    QVariantMap props(const std::optional<QString> &errorDes, bool isRun) const;

    DialogGuard _guard;
};
