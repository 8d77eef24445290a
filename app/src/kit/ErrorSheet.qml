import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// The error sheet and the IP-limit sheet: title with a close icon, the error picture, "[code]",
// "[message]", the fault-guide button and "Cancel".
KitModal {
    id: sheet
    objectName: "ErrorSheet"
    sheet: true
    cardWidth: 520

    ColumnLayout {
        width: parent.width
        spacing: 14

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(title.implicitHeight, close.height)
            Text {
                id: title
                anchors.centerIn: parent
                width: parent.width - 2 * close.width - 16
                text: sheet.props.title || ""
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeading
                font.weight: BaseStyleMixin.weightSemibold
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            CloseIcon {
                id: close
                objectName: "closeIcon"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                onClicked: sheet.act("close")
            }
        }
        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            source: KitFormat.assetUrl("images/error.png")
            sourceSize.width: 192
            sourceSize.height: 192
            fillMode: Image.PreserveAspectFit
        }
        Text {
            objectName: "codeText"
            Layout.fillWidth: true
            text: sheet.props.codeText || ""
            color: BaseStyleMixin.errorText
            font.pixelSize: BaseStyleMixin.fontTitle
            font.weight: BaseStyleMixin.weightSemibold
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "msgText"
            Layout.fillWidth: true
            text: sheet.props.msgText || ""
            color: BaseStyleMixin.textBody
            font.pixelSize: BaseStyleMixin.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
        }
        ConfirmButton {
            objectName: "guideButton"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: qsTr("handle_error")
            fontSize: BaseStyleMixin.fontBody
            onClicked: sheet.act("guide")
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
