import QtQuick
import Halvo.Kit
import Halvo.Home

// The dashboard's notice strip: the first notice, as a picture or as a bright green strip whose
// text scrolls at 30 px/s; nothing until a notice reply has arrived or while the list is empty.
// A click opens the notice's link.
Item {
    id: strip
    objectName: "MyMarqueeWidget"

    readonly property var notice: AdsController.showMarquee && AdsController.notices.length > 0
                                  ? AdsController.notices[0] : null
    readonly property bool fitsLine: measure.implicitWidth <= 850

    width: parent ? parent.width : 0
    height: notice ? 110 : 0
    visible: notice !== null

    Text {
        id: measure
        visible: false
        text: strip.notice && strip.notice.isText ? strip.notice.desc : ""
        font.family: BaseStyleMixin.fontFamily
        font.pixelSize: BaseStyleMixin.fontBody
    }

    RemotePicture {
        objectName: "noticePicture"
        anchors.fill: parent
        radius: BaseStyleMixin.cardRadius
        visible: strip.notice !== null && !strip.notice.isText
        url: visible ? strip.notice.desc : ""
    }

    Rectangle {
        objectName: "noticeText"
        anchors.fill: parent
        radius: BaseStyleMixin.cardRadius
        color: BaseStyleMixin.accent
        visible: strip.notice !== null && strip.notice.isText
        clip: true

        TextScroll {
            objectName: "noticeScroll"
            visible: strip.fitsLine
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 24
            width: Math.min(850, parent.width - 48)
            desc: visible ? measure.text : ""
            velocity: strip.visible ? 30 : 0
            color: BaseStyleMixin.black
        }

        // Too wide for one line: a marquee across the window's width, only while shown.
        Text {
            id: marquee
            objectName: "noticeMarquee"
            visible: !strip.fitsLine
            anchors.verticalCenter: parent.verticalCenter
            text: visible ? measure.text : ""
            color: BaseStyleMixin.black
            font: measure.font
            textFormat: Text.PlainText

            NumberAnimation on x {
                running: marquee.visible && strip.visible && Window.window !== null && Window.window.visible
                from: strip.width
                to: -marquee.implicitWidth
                duration: Math.max(1, (strip.width + marquee.implicitWidth) / 30 * 1000)
                loops: Animation.Infinite
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: AdsController.launch(strip.notice.redirectUrl, strip.notice.id)
    }
}
