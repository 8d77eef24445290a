import QtQuick
import Halvo.Kit
import Halvo.Bridge
import Halvo.Services
import Halvo.Home

// A page whose content is not built yet: its title and one calm line, on a card.
Rectangle {
    id: page

    property string title: ""
    property string line: ""

    radius: 20
    color: "#161A18"
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.05)

    Text {
        id: heading
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 28
        text: page.title
        color: "white"
        font.pixelSize: 22
        font.weight: Font.DemiBold
    }

    Rectangle {
        anchors.left: heading.left
        anchors.top: heading.bottom
        anchors.topMargin: 10
        width: 32
        height: 3
        radius: 2
        color: BaseStyleMixin.accent
    }

    Text {
        objectName: "pageLine"
        anchors.centerIn: parent
        width: parent.width * 0.6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: page.line
        color: Qt.rgba(1, 1, 1, 0.5)
        font.pixelSize: 15
    }
}
