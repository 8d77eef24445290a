import QtQuick
import QtQuick.Window
import Halvo.Kit
import Halvo.Services
import Halvo.Home
import Halvo.Shell
import Halvo.Setting
import Halvo.Logs
import Halvo.Binding
import Halvo.Testnet

// The navigation shell: the navigation rail at the left and, beside it, the page the rail
// selects (0 dashboard, 1 identity code, 2 logs, 6 fourth testnet, 3 settings). The shell sits
// above the pages: it may import every page's module, a page imports none of the others.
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

    // The pages read the page state by its id. Qt 6.4's linter does not see a file's ids inside
    // its Component blocks, and binding the components to this file (ComponentBehavior: Bound)
    // would keep the Loader above from making them, so those reads are marked below.
    Component {
        id: dashboard
        PageInfo { minerInfo: indexState.minerInfo } // qmllint disable unqualified
    }
    Component {
        id: bindingPage
        PageBinding {}
    }
    Component {
        id: logsPage
        PageLogs {}
    }
    Component {
        id: settingPage
        PageSettingPage {}
    }
    Component {
        id: testnetPage
        T4Page {}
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
