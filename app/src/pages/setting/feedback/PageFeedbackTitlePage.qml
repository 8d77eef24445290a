import QtQuick
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Setting

// The menu of the feedback pane: the help document, the bug form, the suggestion form.
// `select` receives 0, 1 or 2.
Item {
    id: menu
    objectName: "PageFeedbackTitlePage"
    signal select(int index)

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12
        Repeater {
            model: ["help_documents", "feedback_bug", "feedback_suggestions"]
            delegate: Rectangle {
                id: row
                required property string modelData
                required property int index
                objectName: "feedbackMenu" + index
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                radius: BaseStyleMixin.cardRadius
                color: hover.hovered ? BaseStyleMixin.chipHover : BaseStyleMixin.chip
                HoverHandler { id: hover }
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr(row.modelData)
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBodyLarge
                    font.weight: BaseStyleMixin.weightMedium
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    text: "›"
                    color: BaseStyleMixin.textSecondary
                    font.pixelSize: BaseStyleMixin.fontHeading
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: menu.select(row.index) // qmllint disable
                }
            }
        }
    }
}
