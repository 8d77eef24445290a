import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Services
import Halvo.Setting

// The help and feedback pane: a header, a divider and one of four views (the menu, the bug
// form, the suggestion form, the history of reports sent).
Item {
    id: pane
    objectName: "PageFeedbackBoxPage"

    // The logic is found by its type: the singleton is the registered logic.
    readonly property PageFeedbackLogic logic: PageFeedbackLogic
    readonly property PageFeedbackState pageState: logic.pageState
    readonly property int viewIndex: pageState ? pageState.viewIndex : 0
    readonly property int formType: pageState ? pageState.formType : 0

    Component.onCompleted: if (logic) logic.onReady()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 14

        // The header: the menu's title, or back arrow, form title, history breadcrumb.
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                visible: pane.viewIndex === 0
                text: qsTr("problemFeedback")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeading
                font.weight: BaseStyleMixin.weightSemibold
            }
            Text {
                objectName: "feedbackBack"
                visible: pane.viewIndex !== 0
                text: "‹"
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeadingLarge
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pane.logic.backToMenu()
                }
            }
            Text {
                objectName: "feedbackFormTitle"
                visible: pane.viewIndex !== 0
                text: pane.formType === 1 ? qsTr("feedback_bug") : qsTr("feedback_suggestions")
                color: pane.viewIndex === 3 ? BaseStyleMixin.textSecondary : BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeading
                font.weight: BaseStyleMixin.weightSemibold
                MouseArea {
                    anchors.fill: parent
                    enabled: pane.viewIndex === 3
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pane.logic.backToForm()
                }
            }
            Text {
                visible: pane.viewIndex === 3
                text: " > " + qsTr("history")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeading
                font.weight: BaseStyleMixin.weightSemibold
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "feedbackHistoryButton"
                visible: pane.viewIndex === 1 || pane.viewIndex === 2
                text: qsTr("history")
                onClicked: pane.logic.openHistory()
                contentItem: Text {
                    text: qsTr("history")
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: BaseStyleMixin.smallRadius
                    color: BaseStyleMixin.chip
                    border.color: BaseStyleMixin.cardBorder
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: BaseStyleMixin.dividerHeight
            color: BaseStyleMixin.divider
        }
        Loader {
            id: view
            objectName: "feedbackView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: {
                switch (pane.viewIndex) {
                case 1: return bugView
                case 2: return suggestView
                case 3: return historyView
                default: return menuView
                }
            }
        }
    }

    Component {
        id: menuView
        PageFeedbackTitlePage {
            onSelect: function(index) {
                if (index === 0)
                    pane.logic.openHelp(pane)
                else
                    pane.logic.openForm(index)
            }
        }
    }
    Component {
        id: bugView
        PageFeedbackBugPage { logic: pane.logic } // qmllint disable
    }
    Component {
        id: suggestView
        PageFeedbackSuggestPage { logic: pane.logic } // qmllint disable
    }
    Component {
        id: historyView
        FeedbackListPage {
            bugList: pane.pageState ? pane.pageState.bugList : [] // qmllint disable
            feedbackType: pane.formType === 1 ? 3 : 0 // qmllint disable
        }
    }
}
