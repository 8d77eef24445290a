import QtQuick
import QtQuick.Window
import Halvo.Kit
import Halvo.Binding

// The binding page: the entry form while the device is not bound, the bound account once the
// reward model knows one (after a binding here or when a poll reports one made elsewhere).
Rectangle {
    id: page
    objectName: "PageBinding"

    readonly property alias pageState: bindingState

    radius: BaseStyleMixin.largeCardRadius
    color: BaseStyleMixin.card
    border.width: 1
    border.color: BaseStyleMixin.cardBorder

    StateBindingWidget {
        id: bindingState
        objectName: "stateBindingWidget"
    }

    Text {
        id: heading
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 28
        anchors.topMargin: 24
        text: qsTr("token")
        color: BaseStyleMixin.textPrimary
        font.pixelSize: BaseStyleMixin.fontDisplay
        font.weight: BaseStyleMixin.weightSemibold
    }

    Rectangle {
        id: headingBar
        anchors.left: heading.left
        anchors.top: heading.bottom
        anchors.topMargin: 8
        width: 32
        height: 3
        radius: height / 2
        color: BaseStyleMixin.accent
    }

    Loader {
        objectName: "bindingContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: headingBar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 28
        sourceComponent: bindingState.bound ? boundView : entryView
    }

    Component {
        id: entryView
        UnBindingWidget { pageState: bindingState } // qmllint disable unqualified
    }
    Component {
        id: boundView
        BindingWidget { pageState: bindingState } // qmllint disable unqualified
    }

    // The account listener is registered once the page has drawn its first frame.
    Connections {
        id: firstFrame
        target: page.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            bindingState.registerAccountListener()
        }
    }
}
