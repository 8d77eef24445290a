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
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: dialog.props.content || ""
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: 14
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
                color: "#3B3B3B"
                textColor: "white"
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
