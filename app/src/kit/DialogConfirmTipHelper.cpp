/*
 * Opens the plain confirm dialog and the image confirm dialog from C++ or QML, without a guard, so
 * each call adds a dialog. The coroutine and QML entry points share openConfirm and
 * openConfirmImage. These build the props, open the dialog on DialogHost and return its id. They
 * differ in who closes on confirm: openConfirm leaves that to onConfirm, while openConfirmImage
 * closes first.
 */
#include "kit/DialogConfirmTipHelper.h"

#include "core/ServiceRegistry.h"

#include "kit/DialogHost.h"
#include "kit/JsCallback.h"
#include "kit/KitSingleton.h"

DialogConfirmTipHelper *DialogConfirmTipHelper::instance() {
    return &ServiceRegistry::instance<DialogConfirmTipHelper>();
}

DialogConfirmTipHelper *DialogConfirmTipHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

QCoro::Task<int> DialogConfirmTipHelper::confirmDialog(QString content, DialogFn onConfirm, QString title,
                                                       DialogFn onBuilder, std::optional<QString> rightText,
                                                       bool showLeft) {
    // Nothing suspends before co_return, so the task already holds the id when it is first
    // awaited.
    co_return openConfirm(content, std::move(onConfirm), title, onBuilder, rightText, showLeft);
}

int DialogConfirmTipHelper::confirmDialog(const QString &content, const QJSValue &onConfirm,
                                          const QString &title, const QJSValue &onBuilder,
                                          const QVariant &rightText, bool showLeft) {
    // An undefined or null rightText from QML leaves right empty, which falls back to the
    // translated "confirmBtn"; any other value is turned into a string.
    std::optional<QString> right;
    if (rightText.isValid() && !rightText.isNull())
        right = rightText.toString();
    return openConfirm(content, JsCallback::wrapWithId(onConfirm), title, JsCallback::wrapWithId(onBuilder),
                       right, showLeft);
}

int DialogConfirmTipHelper::openConfirm(const QString &content, DialogFn onConfirm, const QString &title,
                                        const DialogFn &onBuilder, const std::optional<QString> &rightText,
                                        bool showLeft) {
    const QVariantMap props{
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), content},
        {QStringLiteral("rightText"), rightText ? *rightText : tr("confirmBtn")},
        {QStringLiteral("leftText"), tr("cancelBtn")},
        {QStringLiteral("showLeft"), showLeft},
    };
    // Only "cancel" closes here. "confirm" hands the id to onConfirm and leaves the dialog open,
    // and any other action is ignored.
    const int id =
        DialogHost::instance()->open(DialogKind::ConfirmTip, props,
                                     [onConfirm = std::move(onConfirm)](int dialogId, const QString &action) {
                                         if (action == QLatin1String("cancel"))
                                             DialogHost::instance()->close(dialogId);
                                         else if (action == QLatin1String("confirm") && onConfirm)
                                             onConfirm(dialogId);
                                     });
    // Runs after open has returned and after the opened signal has been sent, so onBuilder gets a
    // valid id.
    if (onBuilder)
        onBuilder(id);
    return id;
}

QCoro::Task<int> DialogConfirmTipHelper::confirmImageDialog(QString content, std::function<void()> onConfirm,
                                                            QString confirmText, QString cancelText,
                                                            QString title, bool cancelBtn) {
    co_return openConfirmImage(content, std::move(onConfirm), confirmText, cancelText, title, cancelBtn);
}

int DialogConfirmTipHelper::confirmImageDialog(const QString &content, const QJSValue &onConfirm,
                                               const QString &confirmText, const QString &cancelText,
                                               const QString &title, bool cancelBtn) {
    return openConfirmImage(content, JsCallback::wrap(onConfirm), confirmText, cancelText, title, cancelBtn);
}

int DialogConfirmTipHelper::openConfirmImage(const QString &content, std::function<void()> onConfirm,
                                             const QString &confirmText, const QString &cancelText,
                                             const QString &title, bool cancelBtn) {
    // Texts go on as given: unlike ConfirmImageAsk, an empty confirmText or cancelText gets no
    // default here.
    const QVariantMap props{
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), content},
        {QStringLiteral("confirmText"), confirmText},
        {QStringLiteral("cancelText"), cancelText},
        {QStringLiteral("cancelBtn"), cancelBtn},
    };
    return DialogHost::instance()->open(
        DialogKind::ConfirmImage, props,
        [onConfirm = std::move(onConfirm)](int dialogId, const QString &action) {
            // Every action closes first, so when onConfirm runs the dialog is already gone from
            // DialogHost and onConfirm may open another.
            DialogHost::instance()->close(dialogId);
            if (action == QLatin1String("confirm") && onConfirm)
                onConfirm();
        });
}
