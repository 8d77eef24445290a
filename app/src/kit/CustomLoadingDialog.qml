import QtQuick
import Halvo.Kit

// The waiting indicator: a rounded dark box with the spinning loading mark and the text to its
// right, over the whole window. It has no buttons; its owner closes it.
FocusScope {
    id: dialog
    objectName: "CustomLoadingDialog"

    property int dialogId: 0
    property var props: ({})

    anchors.fill: parent
    focus: true

    Rectangle {
        anchors.fill: parent
        color: BaseStyleMixin.black
        opacity: 0.35
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
    Rectangle {
        anchors.centerIn: parent
        width: row.implicitWidth + 48
        height: 72
        radius: BaseStyleMixin.cardRadius
        color: BaseStyleMixin.card
        border.color: BaseStyleMixin.cardBorder

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 16
            LoadingWidget {
                anchors.verticalCenter: parent.verticalCenter
                radius: 14
                strokeWidth: 3
            }
            Text {
                objectName: "waitingText"
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.props.text || ""
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontBodyLarge
            }
        }
    }
}
