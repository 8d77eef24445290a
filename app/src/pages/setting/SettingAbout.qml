import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Setting

// The about pane: the version and update view in its page form (no close icon, 720 high),
// centred; a newer version found by one of its checks turns its button green. A line at the
// bottom credits the interface's typeface.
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

    UpdateAppWidget {
        id: view
        anchors.centerIn: parent
        width: 400
        height: Math.min(720, pane.height)
        fixedHeight: 720
        showClose: false
        hasNewVersion: about.hasNewVersion
        versionName: AppInfoManager.versionName
        newVersion: AppInfoManager.newVersion
        onAct: action => update.act(action)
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
