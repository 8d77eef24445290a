import QtQuick
import Halvo.Kit
import Halvo.Home

// The dashboard's notice strip, 110 px high: the first notice, as a picture with rounded corners
// or as a bright green strip whose black text scrolls at 30 px/s beside a small notice icon;
// nothing until a notice reply has arrived or while the list is empty. Nothing moves while the
// strip or the window is hidden. A click opens the notice's link.
Item {
    id: strip
    objectName: "MyMarqueeWidget"

    readonly property var notice: AdsController.showMarquee && AdsController.notices.length > 0
                                  ? AdsController.notices[0] : null
    readonly property bool isText: notice !== null && notice.isText
    readonly property bool fitsLine: measure.implicitWidth <= 850
    // On screen: shown, in a window that is shown (the tray's hide keeps items "visible") and can
    // be seen (not minimised, not taken off the screen by the window system).
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
                                     && WindowPresence.onScreen
    readonly property int stripHeight: 110

    width: parent ? parent.width : 0
    height: notice === null ? 0 : stripHeight
    visible: notice !== null

    Text {
        id: measure
        visible: false
        text: strip.isText ? strip.notice.desc : ""
        font.family: BaseStyleMixin.fontFamily
        font.pixelSize: BaseStyleMixin.fontBody
    }

    RemotePicture {
        objectName: "noticePicture"
        anchors.fill: parent
        radius: BaseStyleMixin.cardRadius
        visible: strip.notice !== null && !strip.isText
        url: visible ? strip.notice.desc : ""
    }

    Rectangle {
        objectName: "noticeText"
        anchors.fill: parent
        radius: BaseStyleMixin.cardRadius
        color: BaseStyleMixin.accent
        visible: strip.isText

        // The notice icon: a small bell in the text's black.
        Item {
            id: icon
            objectName: "noticeIcon"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 16
            Rectangle {
                x: 2; y: 1; width: 10; height: 11
                radius: 5
                color: BaseStyleMixin.transparent
                border.width: 1.5
                border.color: BaseStyleMixin.black
            }
            Rectangle { x: 0; y: 11; width: 14; height: 1.5; radius: 0.75; color: BaseStyleMixin.black }
            Rectangle { x: 5.5; y: 13.5; width: 3; height: 2.5; radius: 1.25; color: BaseStyleMixin.black }
        }

        // The lane the text moves in, between the icon and the strip's right edge.
        Item {
            id: lane
            anchors.left: icon.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            clip: true

            TextScroll {
                objectName: "noticeScroll"
                visible: strip.fitsLine && strip.onScreen
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(850, parent.width)
                desc: strip.fitsLine ? measure.text : ""
                velocity: 30
                color: BaseStyleMixin.black
            }

            // Too wide for one line: a marquee across the strip, only while it is on screen.
            Text {
                id: marquee
                objectName: "noticeMarquee"
                visible: !strip.fitsLine
                anchors.verticalCenter: parent.verticalCenter
                text: visible ? measure.text : ""
                color: BaseStyleMixin.black
                font: measure.font
                textFormat: Text.PlainText
                x: lane.width // the marquee enters from the right

                // On the window's animation clock, at 30 px/s on whole pixels: a frame only at
                // the clock's ticks, shared with the window's other animations.
                FrameTick {
                    objectName: "marqueeRun"
                    running: marquee.visible && strip.onScreen
                    onTriggered: marquee.x = lane.width - Math.floor(elapsed * 30 / 1000)
                                 % Math.max(1, Math.ceil(lane.width + marquee.implicitWidth))
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: AdsController.launch(strip.notice.redirectUrl, strip.notice.id)
    }
}
