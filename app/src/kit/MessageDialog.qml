import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// A message: the error picture, a title, the message and a green "Back" button.
KitModal {
    id: dialog
    objectName: "MessageDialog"
    cardWidth: 300
    cardHeight: 400
    cardColor: BaseStyleMixin.dialog

    ColumnLayout {
        width: parent.width
        height: 400 - 2 * dialog.contentPadding
        spacing: 12

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            source: KitFormat.assetUrl("images/error.png")
            sourceSize.width: 192
            sourceSize.height: 192
        }
        Text {
            Layout.fillWidth: true
            text: dialog.props.title || ""
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontTitle
            font.weight: BaseStyleMixin.weightSemibold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: dialog.props.message || ""
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontNote
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            elide: Text.ElideRight
        }
        ConfirmButton {
            objectName: "backButton"
            Layout.fillWidth: true
            text: dialog.props.backText || ""
            onClicked: dialog.act("back")
        }
    }
}
