import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// A page whose content is not built yet: its title and one calm line, on a card.
Rectangle {
    id: page

    property string title: ""
    property string line: ""

    radius: BaseStyleMixin.largeCardRadius
    color: BaseStyleMixin.card
    border.width: 1
    border.color: BaseStyleMixin.cardBorder

    Text {
        id: heading
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 28
        text: page.title
        color: BaseStyleMixin.textPrimary
        font.pixelSize: BaseStyleMixin.fontDisplay
        font.weight: BaseStyleMixin.weightSemibold
    }

    Rectangle {
        anchors.left: heading.left
        anchors.top: heading.bottom
        anchors.topMargin: 10
        width: 32
        height: 3
        radius: height / 2
        color: BaseStyleMixin.accent
    }

    Text {
        objectName: "pageLine"
        anchors.centerIn: parent
        width: parent.width * 0.6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: page.line
        color: BaseStyleMixin.textSecondary
        font.pixelSize: BaseStyleMixin.fontBodyLarge
    }
}
