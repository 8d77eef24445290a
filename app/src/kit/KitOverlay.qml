import QtQuick
import Halvo.Kit

// The layer above every page that shows the kit's dialogs, sheets and toasts. Place it last in
// the window, filling it. Dialogs stack in the order they were opened.
Item {
    id: overlay
    objectName: "KitOverlay"

    // The view of each dialog kind; a kind without one shows nothing, which the kit's tests
    // catch (every kind is opened there).
    function viewFor(kind) {
        switch (kind) {
        case DialogKind.CommonError:
        case DialogKind.IP5Error:
            return errorSheet
        case DialogKind.SuccessfullyFailure:
            return successSheet
        case DialogKind.ActionRun:
            return actionRunSheet
        case DialogKind.ConfirmTip:
            return confirmTipDialog
        case DialogKind.ConfirmImage:
            return confirmImageDialog
        case DialogKind.Message:
            return messageDialog
        case DialogKind.Loading:
            return loadingDialog
        case DialogKind.FloatingBar:
            return floatingBar
        case DialogKind.Hosted:
            return hostedDialog
        }
        return null
    }

    Repeater {
        model: DialogHost

        delegate: Loader {
            id: loader

            required property int dialogId
            required property int kind
            required property var props

            // Qt 6.4's linter does not see this file's ids inside the delegate, and binding the
            // delegate to this file (ComponentBehavior: Bound) would keep the Loader from making
            // the views declared below, so these reads are marked.
            width: overlay.width // qmllint disable unqualified
            height: overlay.height // qmllint disable unqualified
            focus: true
            sourceComponent: overlay.viewFor(kind) // qmllint disable unqualified
            onLoaded: {
                item.dialogId = Qt.binding(() => loader.dialogId)
                item.props = Qt.binding(() => loader.props)
            }
        }
    }

    TipToastView {}
    CustomToastView {}

    Component { id: errorSheet; ErrorSheet {} }
    Component { id: successSheet; SuccessfullyFailureSheet {} }
    Component { id: actionRunSheet; ActionRunSheet {} }
    Component { id: confirmTipDialog; ConfirmTipDialog {} }
    Component { id: confirmImageDialog; ConfirmImageDialog {} }
    Component { id: messageDialog; MessageDialog {} }
    Component { id: loadingDialog; CustomLoadingDialog {} }
    Component { id: floatingBar; FloatingBar {} }
    Component { id: hostedDialog; HostedDialog {} }
}
