import QtQuick
import Halvo.Kit

// One entry of the notice list: its name (green while valid, white once expired) and, at the
// right, the day it was published.
Item {
    id: card
    objectName: "NotificationCard"

    property string name: ""
    property string createdAt: ""
    property string invalidTo: ""
    property bool expired: false

    signal clicked()

    implicitHeight: 48

    Text {
        objectName: "noticeName"
        anchors.left: parent.left
        anchors.right: date.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: card.name
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: card.expired ? BaseStyleMixin.white : BaseStyleMixin.accent
        font.family: BaseStyleMixin.fontFamily
        font.pixelSize: BaseStyleMixin.fontBody
        font.weight: BaseStyleMixin.weightBold
    }

    Text {
        id: date
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: card.createdAt
        color: BaseStyleMixin.white60
        font.family: BaseStyleMixin.fontFamily
        font.pixelSize: BaseStyleMixin.fontSmall
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: BaseStyleMixin.divider
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
}
