import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Setting

// The kind dialog of the suggestion form: the three kinds in two columns, the first selected at
// opening; Confirm closes it and hands the chosen one (0 opinion, 1 consultation, 2 other).
Popup {
    id: dialog
    objectName: "FeedbackKindDialog"
    signal confirmed(int choice)
    property PageFeedbackLogic logic
    property int selected: 0
    property var names: []

    modal: true
    closePolicy: Popup.NoAutoClose
    // Centred in the window, not in the form that holds it.
    parent: Overlay.overlay // qmllint disable unqualified
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 420
    padding: 24
    onAboutToShow: {
        selected = 0
        names = logic ? logic.kindNames() : []
    }
    background: Rectangle {
        radius: BaseStyleMixin.cardRadius
        color: BaseStyleMixin.dialog
        border.color: BaseStyleMixin.cardBorder
    }

    contentItem: ColumnLayout { // qmllint disable
        spacing: 16
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("feedbackDes")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontBodyLarge
                font.weight: BaseStyleMixin.weightSemibold
            }
            Text {
                objectName: "feedbackKindClose"
                text: "×"
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontHeading
                MouseArea {
                    anchors.fill: parent
                    onClicked: dialog.close()
                }
            }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 10
            Repeater {
                model: dialog.names
                delegate: Rectangle {
                    id: kind
                    required property string modelData
                    required property int index
                    objectName: "feedbackKind" + index
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    radius: BaseStyleMixin.smallRadius
                    color: dialog.selected === index ? BaseStyleMixin.accentSoft : BaseStyleMixin.chip // qmllint disable
                    border.color: dialog.selected === index ? BaseStyleMixin.accent : BaseStyleMixin.cardBorder // qmllint disable
                    Text {
                        anchors.centerIn: parent
                        text: kind.modelData
                        color: BaseStyleMixin.textPrimary
                        font.pixelSize: BaseStyleMixin.fontBody
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: dialog.selected = kind.index // qmllint disable
                    }
                }
            }
        }
        ConfirmButton {
            objectName: "feedbackKindConfirm"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            text: qsTr("confirmBtn")
            onClicked: {
                const choice = dialog.selected
                dialog.close()
                dialog.confirmed(choice)
            }
        }
    }
}
