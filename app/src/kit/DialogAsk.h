#pragma once

#include <QString>
#include <QVariantMap>

#include <stdexcept>

// What an asked dialog ended with: the action of the button the member pressed ("confirm",
// "cancel", …), or nothing when the dialog was closed without one (by its helper, by the end of
// the run, or by a newer dialog replacing it).
struct DialogAnswer {
    QString action;

    bool closed() const { return action.isEmpty(); }
    bool confirmed() const { return action == QLatin1String("confirm"); }
    bool operator==(const DialogAnswer &) const = default;
};

// Thrown into a coroutine awaiting an answer whose owner was destroyed before the answer came:
// the coroutine ends there instead of going on with an object that is gone.
class DialogOwnerGone : public std::runtime_error {
public:
    DialogOwnerGone() : std::runtime_error("the object awaiting the dialog's answer is gone") {}
};

// A title, a centred text and a row of buttons (DialogKind::ConfirmTip): a grey cancel button
// (when showCancel) beside a green confirm button. Empty button texts are "Cancel" and "Confirm".
struct ConfirmAsk {
    QString title;
    QString content;
    QString confirmText{};
    QString cancelText{};
    bool showCancel = true;

    QVariantMap props() const;
};

// The warning picture, a bold title, a centred text, a green button and (when showCancel) an
// underlined cancel link (DialogKind::ConfirmImage).
struct ConfirmImageAsk {
    QString title;
    QString content;
    QString confirmText{};
    QString cancelText{};
    bool showCancel = true;

    QVariantMap props() const;
};
