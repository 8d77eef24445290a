import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// Title, centred text, and "Cancel" (when shown) beside the green confirm button. The confirm
// button does not close the dialog: its owner does.
KitModal {
    id: dialog
    objectName: "ConfirmTipDialog"
    cardWidth: 440

    ColumnLayout {
        width: parent.width
        spacing: 16

        Text {
            Layout.fillWidth: true
            text: dialog.props.title || ""
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontHeading
            font.weight: BaseStyleMixin.weightSemibold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: dialog.props.content || ""
            color: BaseStyleMixin.textBody
            font.pixelSize: BaseStyleMixin.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 12
            ConfirmButton {
                objectName: "cancelButton"
                visible: dialog.props.showLeft !== false
                Layout.fillWidth: true
                text: dialog.props.leftText || ""
                color: BaseStyleMixin.darkGrey
                textColor: BaseStyleMixin.textPrimary
                onClicked: dialog.act("cancel")
            }
            ConfirmButton {
                objectName: "confirmButton"
                Layout.fillWidth: true
                text: dialog.props.rightText || ""
                onClicked: dialog.act("confirm")
            }
        }
    }
}
