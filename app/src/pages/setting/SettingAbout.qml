import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Setting

// The about pane: the version and update view in its page form (no close icon), 720 high and
// centred, and under its content the desktop rows (start at login, resume earning,
// notifications); a newer version found by one of its checks turns its button green. A line at
// the bottom credits the interface's typeface.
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

    // The version view in its page form, as high as the pane (720) and centred on it; its content
    // moves up so that the content and the desktop rows under it are centred together.
    readonly property real rowsGap: 48

    UpdateAppWidget {
        id: view
        anchors.centerIn: parent
        width: 400
        fixedHeight: 720
        contentOffset: -(rows.height + pane.rowsGap) / 2 - 12
        showClose: false
        hasNewVersion: about.hasNewVersion
        versionName: AppInfoManager.versionName
        newVersion: AppInfoManager.newVersion
        onAct: action => update.act(action)
    }

    SettingDesktopRows {
        id: rows
        anchors.horizontalCenter: parent.horizontalCenter
        y: view.y + view.contentBottom + pane.rowsGap
        width: 520
    }

    Text {
        id: credit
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
