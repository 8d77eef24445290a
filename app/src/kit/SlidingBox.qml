import QtQuick
import Halvo.Kit

// A green bar 20 × 5 sliding from 0 to 280 in 2 seconds, again and again (shown on a 300 wide
// track while something is being checked).
Item {
    id: box
    implicitWidth: 300
    implicitHeight: 5

    Rectangle {
        id: bar
        width: 20
        height: 5
        radius: height / 2
        color: BaseStyleMixin.accent

        NumberAnimation on x {
            from: 0
            to: 280
            duration: 2000
            easing.type: Easing.InOutCubic
            loops: Animation.Infinite
            running: box.visible && WindowPresence.onScreen
        }
    }
}
