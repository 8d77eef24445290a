import QtQuick
import Halvo.Kit

// A short confirmation bar near the bottom of the window; it does not block the window.
Item {
    id: bar
    objectName: "FloatingBar"

    property int dialogId: 0
    property var props: ({})

    anchors.fill: parent

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        width: label.implicitWidth + 48
        height: 44
        radius: BaseStyleMixin.smallRadius
        color: BaseStyleMixin.tooltip
        opacity: 0
        Component.onCompleted: opacity = 1
        Behavior on opacity { NumberAnimation { duration: 150 } }

        Text {
            id: label
            anchors.centerIn: parent
            text: bar.props.text || ""
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontBody
        }
    }
}
