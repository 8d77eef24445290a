import QtQuick
import Halvo.Kit

// One line of text that scrolls by itself, endlessly, when it is wider than the view; the member
// cannot scroll it. `velocity` is in pixels per second (0: nothing moves).
Item {
    id: scroller

    property string desc: ""
    property real velocity: 30
    property color color: BaseStyleMixin.black
    property real fontSize: BaseStyleMixin.fontBody

    implicitHeight: label.implicitHeight
    clip: true

    TextScrollLogic {
        id: logic
        text: scroller.desc
        velocity: scroller.velocity
        onRestart: {
            run.stop()
            flick.contentX = 0
            ticker.restart()
        }
    }

    Flickable {
        id: flick
        objectName: "scrollView"
        anchors.fill: parent
        interactive: false
        contentWidth: label.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick

        Text {
            id: label
            text: logic.shownText
            color: scroller.color
            font.pixelSize: scroller.fontSize
            wrapMode: Text.NoWrap
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    NumberAnimation {
        id: run
        target: flick
        property: "contentX"
        from: 0
        easing.type: Easing.Linear
        onFinished: flick.contentX = 0
    }

    Timer {
        id: ticker
        interval: 50
        repeat: true
        onTriggered: {
            if (!scroller.visible || scroller.width <= 0) {
                stop()
                return
            }
            if (run.running)
                return
            const next = logic.nextRun(label.implicitWidth, flick.width)
            if (next.action === "scroll") {
                run.to = next.distance
                run.duration = next.duration
                run.start()
            } else if (next.action === "single") {
                flick.contentX = 0
            }
        }
    }

    onVisibleChanged: if (visible) ticker.restart()
    onWidthChanged: if (width > 0 && !ticker.running) ticker.restart()
    Component.onCompleted: ticker.start()
}
