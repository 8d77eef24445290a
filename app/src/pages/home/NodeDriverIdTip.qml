import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// "Current Device" with a small information picture; a click opens the device-status sheet.
Item {
    id: tip
    objectName: "NodeDriverIdTip"

    signal activated()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("currentDevice")
            color: area.containsMouse ? BaseStyleMixin.textPrimary : BaseStyleMixin.textSecondary
            font.pixelSize: BaseStyleMixin.fontNote
        }

        HomeImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "icon_info.png"
            fallbackText: "ⓘ"
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tip.activated()
    }
}
