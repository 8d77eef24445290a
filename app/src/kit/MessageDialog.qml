import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// A message: the error picture, a title, the message and a green "Back" button.
KitModal {
    id: dialog
    objectName: "MessageDialog"
    cardWidth: 300
    cardHeight: 400
    cardColor: "#181818"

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
            sourceSize: Qt.size(192, 192)
        }
        Text {
            Layout.fillWidth: true
            text: dialog.props.title || ""
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: dialog.props.message || ""
            color: "white"
            font.pixelSize: 13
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
