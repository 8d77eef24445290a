import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// Warning picture, bold title, centred text, a green button and an underlined cancel link.
KitModal {
    id: dialog
    objectName: "ConfirmImageDialog"
    cardWidth: 420

    ColumnLayout {
        width: parent.width
        spacing: 14

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            source: KitFormat.assetUrl("images/warning.svg")
            sourceSize.width: 160
            sourceSize.height: 160
        }
        Text {
            Layout.fillWidth: true
            text: dialog.props.title || ""
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontHeading
            font.weight: BaseStyleMixin.weightBold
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
        ConfirmButton {
            objectName: "confirmButton"
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: dialog.props.confirmText || ""
            onClicked: dialog.act("confirm")
        }
        TextLink {
            objectName: "cancelLink"
            visible: dialog.props.cancelBtn !== false
            Layout.alignment: Qt.AlignHCenter
            text: dialog.props.cancelText || ""
            underlined: true
            onClicked: dialog.act("cancel")
        }
    }
}
