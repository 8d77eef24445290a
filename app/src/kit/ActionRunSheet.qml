import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// The sheet that offers to start or stop the node before an action.
KitModal {
    id: sheet
    objectName: "ActionRunSheet"
    sheet: true
    cardWidth: 480

    ColumnLayout {
        width: parent.width
        spacing: 12

        CloseIcon {
            objectName: "closeIcon"
            Layout.alignment: Qt.AlignRight
            onClicked: sheet.act("close")
        }
        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            source: KitFormat.assetUrl("images/node_action.svg")
            sourceSize.width: 192
            sourceSize.height: 192
        }
        Text {
            Layout.fillWidth: true
            text: sheet.props.title || ""
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontHeadingLarge
            font.weight: BaseStyleMixin.weightSemibold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: sheet.props.description || ""
            color: BaseStyleMixin.textBody
            font.pixelSize: BaseStyleMixin.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ConfirmButton {
            objectName: "confirmButton"
            Layout.fillWidth: true
            Layout.topMargin: 10
            text: qsTr("confirmBtn")
            onClicked: sheet.act("confirm")
        }
        TextLink {
            objectName: "cancelLink"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("cancelBtn")
            onClicked: sheet.act("cancel")
        }
        Item { Layout.preferredHeight: 12 }
    }
}
