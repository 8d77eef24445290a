import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// The storage migration's progress, 520 wide: a note on the restart, the old and the new path,
// then by status the start button, the running copy (share, items left, speed, estimate and a
// bar), the success line, or the failure with a retry; at the bottom the only ways out, the
// success link or "Cancel modification". A tap outside does not close it. What each press does
// is decided by the migration (actions "start", "retry", "cancel", "done").
KitModal {
    id: dialog
    objectName: "MigrationProgressDialog"
    cardWidth: 520
    contentPadding: 24
    cardColor: BaseStyleMixin.dialog

    readonly property int status: Number(dialog.props.status) || 0
    readonly property real progress: Math.max(0, Math.min(1, Number(dialog.props.progress) || 0))
    readonly property int itemsLeft: Number(dialog.props.itemsLeft) || 0

    component PathBox: Rectangle {
        id: box
        property string title
        property string detail
        property string path
        Layout.fillWidth: true
        implicitHeight: boxColumn.implicitHeight + 20
        radius: BaseStyleMixin.itemRadius
        color: BaseStyleMixin.white10

        ColumnLayout {
            id: boxColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: box.title
                    color: BaseStyleMixin.textSecondary
                    font.pixelSize: BaseStyleMixin.fontNote
                }
                Text {
                    text: box.detail
                    color: BaseStyleMixin.textSecondary
                    font.pixelSize: BaseStyleMixin.fontNote
                }
            }
            Text {
                Layout.fillWidth: true
                text: box.path
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontBody
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 14

        Text {
            Layout.fillWidth: true
            text: qsTr("changeStorageDes1")
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontBody
            wrapMode: Text.WordWrap
        }
        PathBox {
            title: qsTr("pathBeforeModification")
            detail: (dialog.props.sizeGB || "0") + " GB"
            path: dialog.props.oldPath || ""
        }
        PathBox {
            title: qsTr("pathAfterModification")
            path: dialog.props.targetPath || ""
        }

        ConfirmButton {
            objectName: "startMigration"
            visible: dialog.status === 0
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("migrationPathData")
            onClicked: dialog.act("start")
        }

        ColumnLayout {
            objectName: "copying"
            visible: dialog.status === 1
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "progressText"
                    text: qsTr("migrating") + "\uff1a" + Math.floor(dialog.progress * 100) + "% "
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "itemsLeft"
                    visible: dialog.itemsLeft > 0
                    text: qsTr("copyFileDes4").replace("#", dialog.itemsLeft)
                    color: BaseStyleMixin.textSecondary
                    font.pixelSize: BaseStyleMixin.fontNote
                }
            }
            Text {
                objectName: "speedText"
                Layout.fillWidth: true
                text: (dialog.props.speedText || "") + " " + qsTr("estimatedCompletionTime") + "\uff1a"
                      + (dialog.props.etaText || "") + " "
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontNote
                elide: Text.ElideRight
            }
        }

        Text {
            visible: dialog.status === 2
            Layout.fillWidth: true
            text: qsTr("migrationSuccessMove2")
            color: BaseStyleMixin.accent
            font.pixelSize: BaseStyleMixin.fontBody
            wrapMode: Text.WordWrap
        }

        Rectangle {
            visible: dialog.status === 1 || dialog.status === 2
            Layout.fillWidth: true
            Layout.preferredHeight: 8
            radius: 4
            color: BaseStyleMixin.white10
            Rectangle {
                objectName: "progressBar"
                width: parent.width * (dialog.status === 2 ? 1 : dialog.progress)
                height: parent.height
                radius: 4
                color: BaseStyleMixin.accent
            }
        }

        ColumnLayout {
            visible: dialog.status === 3
            Layout.fillWidth: true
            spacing: 10
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("migrationFailed")
                color: BaseStyleMixin.danger
                font.pixelSize: BaseStyleMixin.fontBody
            }
            ConfirmButton {
                objectName: "retryMigration"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("retryMigration")
                onClicked: dialog.act("retry")
            }
        }

        TextLink {
            objectName: dialog.status === 2 ? "doneLink" : "cancelLink"
            Layout.alignment: Qt.AlignHCenter
            underlined: true
            color: dialog.status === 2 ? BaseStyleMixin.accent : BaseStyleMixin.textSecondary
            text: dialog.status === 2 ? qsTr("closeTheprogram") : qsTr("cancelModification")
            onClicked: dialog.act(dialog.status === 2 ? "done" : "cancel")
        }
    }
}
