#pragma once

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

// The two confirmation dialogs. They are not guarded: each call opens a dialog.
class DialogConfirmTipHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Receives the id of the dialog (for DialogHost::close).
    using DialogFn = std::function<void(int dialogId)>;

    static DialogConfirmTipHelper *instance();
    static DialogConfirmTipHelper *create(QQmlEngine *, QJSEngine *);

    // A title, a centred text and a row of buttons: a grey "Cancel" that closes (when showLeft),
    // then a green button (rightText, or "Confirm") that calls onConfirm without closing; the
    // caller closes the dialog itself. onBuilder receives the dialog's id once it is built.
    // Completes at once with the dialog's id.
    QCoro::Task<int> confirmDialog(QString content, DialogFn onConfirm, QString title,
                                   DialogFn onBuilder = {}, std::optional<QString> rightText = std::nullopt,
                                   bool showLeft = true);
    Q_INVOKABLE int confirmDialog(const QString &content, const QJSValue &onConfirm, const QString &title,
                                  const QJSValue &onBuilder, const QVariant &rightText, bool showLeft);

    // The warning picture, a bold title, a centred text, a green button that closes the dialog
    // and then calls onConfirm, and (when cancelBtn) an underlined link that closes it.
    // Completes as soon as the dialog is open, with its id.
    QCoro::Task<int> confirmImageDialog(QString content, std::function<void()> onConfirm, QString confirmText,
                                        QString cancelText, QString title, bool cancelBtn = true);
    Q_INVOKABLE int confirmImageDialog(const QString &content, const QJSValue &onConfirm,
                                       const QString &confirmText, const QString &cancelText,
                                       const QString &title, bool cancelBtn);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogConfirmTipHelper() = default;
    int openConfirm(const QString &content, DialogFn onConfirm, const QString &title,
                    const DialogFn &onBuilder, const std::optional<QString> &rightText, bool showLeft);
    int openConfirmImage(const QString &content, std::function<void()> onConfirm, const QString &confirmText,
                         const QString &cancelText, const QString &title, bool cancelBtn);
};
