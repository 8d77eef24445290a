import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// The success sheet: picture, large title, text and one green button.
KitModal {
    id: sheet
    objectName: "SuccessfullyFailureSheet"
    sheet: true
    cardWidth: 480

    ColumnLayout {
        width: parent.width
        spacing: 14

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            source: KitFormat.assetUrl("images/success.svg")
            sourceSize.width: 192
            sourceSize.height: 192
        }
        Text {
            Layout.fillWidth: true
            text: sheet.props.title || ""
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontDisplay
            font.weight: BaseStyleMixin.weightSemibold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: sheet.props.content || ""
            color: BaseStyleMixin.textBody
            font.pixelSize: BaseStyleMixin.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ConfirmButton {
            objectName: "button"
            Layout.fillWidth: true
            Layout.topMargin: 10
            text: sheet.props.btn || ""
            onClicked: sheet.act("button")
        }
        Item { Layout.preferredHeight: 12 }
    }
}
