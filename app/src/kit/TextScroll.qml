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
    // Pixels per step of the scroll.
    readonly property int step: 2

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

    // One run of the scroll, two whole pixels per step (15 steps a second at 30 px/s): the text
    // lands on whole pixels anyway, and a frame is drawn only when it moved, not at every frame
    // of the display; each frame costs the window a repaint, so the text moves in steps the eye
    // still reads as a glide rather than at the display's rate.
    Timer {
        id: run

        property real to: 0
        property int duration: 0 // of the whole run, in ms
        property bool paused: false
        signal finished()

        function pause() {
            paused = true
            stop()
        }
        function resume() {
            paused = false
            start()
        }

        interval: Math.max(16, Math.round(1000 * scroller.step / Math.max(1, scroller.velocity)))
        repeat: true
        onTriggered: {
            flick.contentX = Math.min(to, flick.contentX + scroller.step)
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
