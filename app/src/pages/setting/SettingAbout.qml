import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Setting

// The about pane: the version and update view in its page form (no close icon), and under it
// the desktop rows (start at login, resume earning, notifications), centred; a newer version
// found by one of its checks turns its button green. A line at the bottom credits the
// interface's typeface.
Item {
    id: pane
    objectName: "SettingAbout"

    SettingAboutState {
        id: about
        objectName: "aboutState"
    }
    UpdateAppWidgetState {
        id: update
        objectName: "updateState"
    }

    // The version view with its content's height, and the desktop rows under it, centred
    // together in the pane.
    Column {
        id: stack
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -12
        spacing: 8

        UpdateAppWidget {
            id: view
            anchors.horizontalCenter: parent.horizontalCenter
            width: 400
            fixedHeight: 0
            showClose: false
            hasNewVersion: about.hasNewVersion
            versionName: AppInfoManager.versionName
            newVersion: AppInfoManager.newVersion
            onAct: action => update.act(action)
        }

        SettingDesktopRows {
            width: 520
        }
    }

    Text {
        objectName: "fontCredit"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        text: qsTr("fontCredit")
        color: BaseStyleMixin.textHint
        font.pixelSize: BaseStyleMixin.fontCaption
    }

    Component.onCompleted: about.start()
    Component.onDestruction: update.viewGone()
}
