import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Halvo.Kit

// The installer's download, 400 by 150: a red cancel icon at the top, the title, the bar and
// "Downloading installation package N%". A tap outside does not close it.
KitModal {
    id: dialog
    objectName: "DownloadProgressDialog"
    cardWidth: 400
    cardHeight: 150
    contentPadding: 20
    cardColor: BaseStyleMixin.dialog

    readonly property real progress: Math.max(0, Math.min(1, Number(dialog.props.progress) || 0))

    Item {
        width: parent.width
        height: 150 - 2 * dialog.contentPadding

        AbstractButton {
            id: cancelButton
            objectName: "cancelDownload"
            anchors.top: parent.top
            anchors.right: parent.right
            width: 26
            height: 26
            hoverEnabled: true
            background: Rectangle {
                radius: width / 2
                color: BaseStyleMixin.danger
                opacity: cancelButton.pressed ? 0.7 : cancelButton.hovered ? 0.9 : 1
            }
            contentItem: Text {
                text: "\u2715"
                color: BaseStyleMixin.white
                font.pixelSize: BaseStyleMixin.fontNote
                font.weight: BaseStyleMixin.weightBold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: dialog.act("cancel")
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("downloadProgress")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontTitle
                font.weight: BaseStyleMixin.weightSemibold
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 8
                radius: 4
                color: BaseStyleMixin.white10

                Rectangle {
                    objectName: "progressBar"
                    width: parent.width * dialog.progress
                    height: parent.height
                    radius: 4
                    color: BaseStyleMixin.accent
                    Behavior on width { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
                }
            }
            Text {
                objectName: "progressText"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("downloadInstallationPackage") + " " + Math.floor(dialog.progress * 100) + "%"
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontNote
            }
        }
    }
}
