import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Setting

// The about pane's desktop rows on one panel: start at login, resume earning at launch and
// desktop notifications, each with its line of explanation and a switch. A start-at-login entry
// that cannot be written shows why under its row, and its switch stays off.
Rectangle {
    id: rows
    objectName: "SettingDesktopRows"

    SettingDesktopState {
        id: desktop
        objectName: "desktopState"
    }
    readonly property SettingDesktopState desktopState: desktop

    implicitHeight: column.implicitHeight + 24
    radius: BaseStyleMixin.cardRadius
    color: BaseStyleMixin.panel

    component RowSwitch: Switch {
        id: control
        implicitWidth: 48
        implicitHeight: 26
        indicator: Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: control.checked ? BaseStyleMixin.accent : BaseStyleMixin.grey
            opacity: control.enabled ? 1 : 0.5
            Rectangle {
                width: 20
                height: 20
                radius: 10
                y: 3
                x: control.checked ? parent.width - width - 3 : 3
                color: BaseStyleMixin.white
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
        contentItem: Item {}
    }

    component DesktopRow: RowLayout {
        id: row
        property alias title: titleText.text
        property alias detail: detailText.text
        property alias switchName: toggle.objectName
        property alias checked: toggle.checked
        property alias switchEnabled: toggle.enabled
        signal toggled(bool on)
        Layout.fillWidth: true
        spacing: 16
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                id: titleText
                Layout.fillWidth: true
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontTitle
                font.weight: BaseStyleMixin.weightSemibold
            }
            Text {
                id: detailText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontNote
            }
        }
        RowSwitch {
            id: toggle
            Layout.alignment: Qt.AlignVCenter
            onToggled: row.toggled(checked)
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        anchors.topMargin: 12
        spacing: 12

        DesktopRow {
            switchName: "startAtLoginSwitch"
            title: qsTr("startAtLogin")
            detail: qsTr("startAtLoginDes")
            checked: desktop.startAtLogin
            switchEnabled: !desktop.busy
            onToggled: on => desktop.setStartAtLogin(on)
        }
        Text {
            objectName: "startAtLoginError"
            Layout.fillWidth: true
            visible: desktop.autostartError !== ""
            text: desktop.autostartError
            wrapMode: Text.WordWrap
            color: BaseStyleMixin.errorText
            font.pixelSize: BaseStyleMixin.fontNote
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: BaseStyleMixin.dividerHeight
            color: BaseStyleMixin.divider
        }
        DesktopRow {
            switchName: "resumeEarningSwitch"
            title: qsTr("resumeEarning")
            detail: qsTr("resumeEarningDes")
            checked: desktop.resumeAtLaunch
            onToggled: on => desktop.setResumeAtLaunch(on)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: BaseStyleMixin.dividerHeight
            color: BaseStyleMixin.divider
        }
        DesktopRow {
            switchName: "notificationsSwitch"
            title: qsTr("desktopNotifications")
            detail: qsTr("desktopNotificationsDes")
            checked: desktop.notificationsOn
            onToggled: on => desktop.setNotificationsOn(on)
        }
    }
}
