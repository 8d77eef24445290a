pragma ComponentBehavior: Bound
import QtQuick
import Halvo.Kit
import Halvo.Home

// The banner pictures: one banner alone, or a carousel that moves on every 3 s, loops, and shows
// dots (the current one bright green). The carousel runs only while it is visible on screen. A
// click opens the banner's link.
Item {
    id: carousel
    objectName: "CustomViewBanner"

    property var banners: []
    property int current: 0
    readonly property bool many: banners.length > 1
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    clip: true

    Row {
        id: strip
        x: -carousel.current * carousel.width
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

        Repeater {
            model: carousel.banners
            delegate: RemotePicture {
                id: slide
                required property var modelData
                width: carousel.width
                height: carousel.height
                radius: BaseStyleMixin.cardRadius
                url: modelData.desc

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: AdsController.launch(slide.modelData.redirectUrl, slide.modelData.id)
                }
            }
        }
    }

    Timer {
        objectName: "carouselTimer"
        interval: 3000
        repeat: true
        running: carousel.many && carousel.onScreen
        onTriggered: carousel.current = (carousel.current + 1) % carousel.banners.length
    }

    Row {
        objectName: "carouselDots"
        visible: carousel.many
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        Repeater {
            model: carousel.banners.length
            delegate: Rectangle {
                required property int index
                width: 8
                height: 8
                radius: 4
                color: index === carousel.current ? BaseStyleMixin.accent : BaseStyleMixin.white60
                opacity: index === carousel.current ? 1 : 0.6
            }
        }
    }
}
