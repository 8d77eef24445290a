import QtQuick
import Halvo.Kit
import Halvo.Bridge
import Halvo.Services
import Halvo.Home

// The award line: a small animated badge, the "hot" tag, the bonus text in the active
// language and an arrow. A click opens the page on the online-loyalty reward coefficient.
Item {
    id: award

    // Accepted like the other earnings views; the line itself needs no figures.
    property MinerInfo minerInfo: null

    implicitWidth: pill.width
    implicitHeight: pill.height

    NodeAwardState {
        id: logic
    }

    Rectangle {
        id: pill
        anchors.centerIn: parent
        width: content.implicitWidth + 24
        height: 32
        radius: BaseStyleMixin.cardRadius
        color: hover.containsMouse ? BaseStyleMixin.accentSoft : BaseStyleMixin.accentFaint
        border.color: BaseStyleMixin.accentLine
        border.width: 1

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6

            SteppedPicture {
                objectName: "awardBadge"
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                source: KitFormat.assetUrl("assets/images/hot1-1-sill.gif")
            }

            Image {
                objectName: "awardTag"
                anchors.verticalCenter: parent.verticalCenter
                height: 16
                width: sourceSize.height > 0 ? height * sourceSize.width / sourceSize.height : 28
                source: KitFormat.assetUrl("assets/images/icon_tag_hot.png")
                fillMode: Image.PreserveAspectFit
            }

            Text {
                objectName: "awardText"
                anchors.verticalCenter: parent.verticalCenter
                text: logic.text
                color: BaseStyleMixin.accent
                font.pixelSize: BaseStyleMixin.fontNote
            }

            Image {
                objectName: "awardArrow"
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                source: KitFormat.assetUrl("assets/images/icon_more.png")
                fillMode: Image.PreserveAspectFit
            }
        }

        MouseArea {
            id: hover
            objectName: "awardClick"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: logic.open(award)
        }
    }
}
