#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The kinds of dialogs and sheets the overlay can show; each has one view in KitOverlay.
namespace DialogKind {
Q_NAMESPACE
QML_ELEMENT

enum Kind {
    CommonError,
    IP5Error,
    SuccessfullyFailure,
    ActionRun,
    ConfirmTip,
    ConfirmImage,
    Message,
    Loading,
    FloatingBar,
    // A view of a page above the kit: props "source" is its QML file's address; the view gets
    // `dialogId` and `props` like the kit's own.
    Hosted,
};
Q_ENUM_NS(Kind)

} // namespace DialogKind
