import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// The binding confirmation: information picture, the warning that binding cannot be undone,
// the account's e-mail and wallet address, and "Confirm binding".
KitModal {
    id: dialog
    objectName: "BindingDialog"
    cardWidth: 450
    cardHeight: 471

    ColumnLayout {
        width: parent.width
        height: 471 - 2 * dialog.contentPadding
        spacing: 12

        CloseIcon {
            objectName: "closeIcon"
            Layout.alignment: Qt.AlignRight
            onClicked: dialog.act("close")
        }
        // The card's fixed height leaves room: shared above the picture and above the button,
        // so that no empty band opens under the account.
        Item { Layout.fillHeight: true }
        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
            source: KitFormat.assetUrl("images/info.svg")
            sourceSize.width: 144
            sourceSize.height: 144
        }
        Text {
            Layout.fillWidth: true
            text: dialog.props.checkInfo || ""
            color: BaseStyleMixin.textBody
            font.pixelSize: BaseStyleMixin.fontNote
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: dialog.props.belongs || ""
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontTitle
            font.weight: BaseStyleMixin.weightSemibold
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: rows.implicitHeight + 32
            radius: BaseStyleMixin.itemRadius
            color: BaseStyleMixin.panel
            ColumnLayout {
                id: rows
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8
                Text { text: dialog.props.emailLabel || ""; color: BaseStyleMixin.lightGrey; font.pixelSize: BaseStyleMixin.fontSmall }
                Text {
                    Layout.fillWidth: true
                    text: dialog.props.email || ""
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                    wrapMode: Text.WrapAnywhere
                }
                Text { Layout.topMargin: 6; text: dialog.props.walletLabel || ""; color: BaseStyleMixin.lightGrey; font.pixelSize: BaseStyleMixin.fontSmall }
                Text {
                    Layout.fillWidth: true
                    text: dialog.props.walletAddress || ""
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                    wrapMode: Text.WrapAnywhere
                }
            }
        }
        Item { Layout.fillHeight: true }
        ConfirmButton {
            objectName: "confirmButton"
            Layout.fillWidth: true
            text: dialog.props.confirmText || ""
            onClicked: dialog.act("confirm")
        }
    }
}
