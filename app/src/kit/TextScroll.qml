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
            run.paused = false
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
            onImplicitWidthChanged: if (!ticker.running) ticker.restart()
        }
    }

    // One run of the scroll on the window's animation clock (FrameTick): at each tick the text
    // stands where `velocity` has brought it, on a whole pixel, so a frame is drawn only at the
    // clock's ticks, together with the window's other animations, and the speed is the same
    // however the ticks fall.
    FrameTick {
        id: run
        objectName: "scrollTick"

        property real to: 0
        property int duration: 0 // of the whole run, in ms
        property bool paused: false
        signal finished()

        function start() {
            restart()
            running = true
        }
        function stop() {
            running = false
        }
        function pause() {
            paused = true
            running = false
        }
        function resume() {
            paused = false
            running = true
        }

        onTriggered: {
            if (!running)
                return
            flick.contentX = Math.min(to, Math.floor(elapsed * scroller.velocity / 1000))
            if (flick.contentX >= to) {
                stop()
                finished()
            }
        }
        onFinished: {
            flick.contentX = 0
            ticker.restart()
        }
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
            if (run.running || run.paused)
                return
            const next = logic.nextRun(label.implicitWidth, flick.width)
            if (next.action === "scroll") {
                run.to = next.distance
                run.duration = next.duration
                flick.contentX = 0
                run.start()
                stop() // the run's end asks for the next one
            } else if (next.action === "single") {
                flick.contentX = 0
                stop()
            } else if (next.action === "none") {
                // Nothing to scroll: no more ticks until the text, the width or the visibility
                // changes.
                stop()
            }
        }
    }

    // Hidden: the run holds where it is and goes on from there when shown again.
    onVisibleChanged: {
        if (visible) {
            if (run.paused)
                run.resume()
            ticker.restart()
        } else if (run.running) {
            run.pause()
        }
    }
    onDescChanged: ticker.restart()
    onVelocityChanged: ticker.restart()
    onWidthChanged: if (width > 0 && !ticker.running) ticker.restart()
    Component.onCompleted: ticker.start()
}
