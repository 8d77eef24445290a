import QtQuick
import Halvo

// The layer above every page that shows the kit's dialogs, sheets and toasts. Place it last in
// the window, filling it. Dialogs stack in the order they were opened.
Item {
    id: overlay
    objectName: "KitOverlay"

    Repeater {
        model: DialogHost

        delegate: Loader {
            id: loader

            required property int dialogId
            required property string kind
            required property var props

            width: overlay.width
            height: overlay.height
            focus: true
            sourceComponent: {
                switch (kind) {
                case "CommonError":
                case "IP5Error":
                    return errorSheet
                case "SuccessfullyFailure":
                    return successSheet
                case "ActionRun":
                    return actionRunSheet
                case "DeviceStatus":
                    return deviceStatusSheet
                case "ConfirmTip":
                    return confirmTipDialog
                case "ConfirmImage":
                    return confirmImageDialog
                case "Message":
                    return messageDialog
                case "Loading":
                    return loadingDialog
                case "Binding":
                    return bindingDialog
                case "FloatingBar":
                    return floatingBar
                default:
                    console.warn("no view for dialog kind", kind)
                    return null
                }
            }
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
    Component { id: deviceStatusSheet; DeviceStatusSheet {} }
    Component { id: confirmTipDialog; ConfirmTipDialog {} }
    Component { id: confirmImageDialog; ConfirmImageDialog {} }
    Component { id: messageDialog; MessageDialog {} }
    Component { id: loadingDialog; CustomLoadingDialog {} }
    Component { id: bindingDialog; BindingDialog {} }
    Component { id: floatingBar; FloatingBar {} }
}
