import QtQuick
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Services
import Halvo.Setting

// The settings page: at the left the title and the four entries (storage, network, help and
// feedback, about), at the right the pane of the selected entry, made anew each time it is shown.
Item {
    id: page
    objectName: "PageSettingPage"

    // The logic is found by its type: the singleton is the registered logic.
    readonly property PageSettingLogic logic: PageSettingLogic
    readonly property PageSettingState pageState: logic.pageState
    readonly property int selectedIndex: pageState ? pageState.selectedIndex : 0

    Rectangle {
        id: menu
        objectName: "settingMenu"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 236
        radius: BaseStyleMixin.largeCardRadius
        color: BaseStyleMixin.card
        border.width: 1
        border.color: BaseStyleMixin.cardBorder

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 6

            Text {
                Layout.leftMargin: 12
                Layout.topMargin: 12
                Layout.bottomMargin: 18
                text: qsTr("pageSetting")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontDisplay
                font.weight: BaseStyleMixin.weightSemibold
            }

            Repeater {
                model: [
                    { title: "storageSettings", icon: "images/setting_store.png" },
                    { title: "wifiSettings", icon: "images/setting_wifi.png" },
                    { title: "problemFeedback", icon: "images/icon_feedback.png" },
                    { title: "aboutHalvo", icon: "images/setting_about.png" }
                ]
                delegate: SettingMenuEntry {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    objectName: "settingEntry" + index
                    title: qsTr(modelData.title)
                    iconPath: modelData.icon
                    selected: page.selectedIndex === index // qmllint disable unqualified
                    onClicked: if (page.logic) page.logic.select(index) // qmllint disable unqualified
                }
            }
        }
    }

    Rectangle {
        id: paneCard
        anchors.left: menu.right
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        radius: BaseStyleMixin.largeCardRadius
        color: BaseStyleMixin.card
        border.width: 1
        border.color: BaseStyleMixin.cardBorder
        clip: true

        Loader {
            id: pane
            objectName: "settingPane"
            anchors.fill: parent
            sourceComponent: {
                switch (page.selectedIndex) {
                case PageSettingState.Storage: return storagePane
                case PageSettingState.Network: return networkPane
                case PageSettingState.Feedback: return feedbackPane
                default: return aboutPane
                }
            }
        }
    }

    Component {
        id: storagePane
        PageSettingStoragePage { objectName: "storagePane" }
    }
    Component {
        id: networkPane
        PageSettingWifiPage { objectName: "networkPane" }
    }
    Component {
        id: feedbackPane
        PageFeedbackBoxPage { objectName: "feedbackPane" }
    }
    Component {
        id: aboutPane
        SettingAbout {}
    }
}
