import QtQuick
import QtQuick.Window
import Halvo.Kit
import Halvo.Bridge
import Halvo.Services
import Halvo.Home

// The home page: the navigation rail at the left and, beside it, the page the rail selects
// (0 dashboard, 1 identity code, 2 logs, 6 fourth testnet, 3 settings).
Rectangle {
    id: page
    objectName: "IndexPage"

    readonly property alias pageState: indexState

    color: BaseStyleMixin.background

    IndexPageState {
        id: indexState
        objectName: "indexPageState"
    }

    NavigationRail {
        id: rail
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        pageState: indexState
    }

    Loader {
        id: content
        objectName: "pageContent"
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 20
        sourceComponent: {
            switch (indexState.pageIndex) {
            case RailPage.Binding: return bindingPage
            case RailPage.Logs: return logsPage
            case RailPage.Settings: return settingPage
            case RailPage.Testnet: return testnetPage
            default: return dashboard
            }
        }
    }

    Component {
        id: dashboard
        PageInfo { minerInfo: indexState.minerInfo }
    }
    Component {
        id: bindingPage
        EmptyPage {
            objectName: "PageBinding"
            title: qsTr("token")
            line: indexState.tokenBadge ? qsTr("unBindingHint") : qsTr("bound")
        }
    }
    Component {
        id: logsPage
        EmptyPage {
            objectName: "PageLogs"
            title: qsTr("log")
            line: qsTr("nothistory")
        }
    }
    Component {
        id: settingPage
        EmptyPage {
            objectName: "PageSettingPage"
            title: qsTr("pageSetting")
            line: qsTr("currentVersion") + "  V" + Qt.application.version
        }
    }
    Component {
        id: testnetPage
        EmptyPage {
            objectName: "T4Page"
            title: qsTr("t4Tag")
            line: qsTr("t4TagDes")
        }
    }

    // The account listener is registered once the page has drawn its first frame.
    Connections {
        id: firstFrame
        target: page.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            indexState.registerAccountListener()
        }
    }
}
