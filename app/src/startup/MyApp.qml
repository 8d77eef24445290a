import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Shell
import QtQuick.Window
import Halvo.App

// The one window of the client: fixed size, dark, the splash first and then the home page.
Window {
    id: root

    required property StateMyApp appState

    readonly property int fixedWidth: 1200
    readonly property int fixedHeight: 760

    width: fixedWidth
    height: fixedHeight
    minimumWidth: fixedWidth
    maximumWidth: fixedWidth
    minimumHeight: fixedHeight
    maximumHeight: fixedHeight
    visible: true
    color: BaseStyleMixin.black
    title: qsTr("appTitle")

    Component.onCompleted: {
        root.requestActivate()
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: root.appState.startupFinished ? homeComponent : splashComponent
    }

    Component {
        id: splashComponent
        SplashScreen {}
    }

    Component {
        id: homeComponent
        IndexPage {}
    }

    // Dialogs, sheets and toasts are drawn above every page.
    KitOverlay {
        anchors.fill: parent
    }
}
