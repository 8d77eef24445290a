import QtQuick
import Halvo.Kit

// Turns `target` round once every `period` ms in `steps` even steps (15 a second by default),
// only while `active` holds and the window can be seen. A turn in steps draws a frame per step;
// a smooth animator would draw one for every refresh of the screen.
Timer {
    id: turn
    objectName: "steppedTurn"

    property Item target: null
    property bool active: true
    property int period: 1000
    property int steps: 15

    interval: Math.max(16, Math.round(period / steps))
    repeat: true
    running: active && target !== null && target.visible && WindowPresence.onScreen
    onTriggered: target.rotation = (target.rotation + 360 / steps) % 360
}
