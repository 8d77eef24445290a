import QtQuick
import Halvo

// The loading mark: a ring fading from white at 10 % to the accent green, one turn per second.
Item {
    id: loading

    property real radius: 25
    property real strokeWidth: 5

    implicitWidth: radius * 2
    implicitHeight: radius * 2

    GradientCircularProgressIndicator {
        id: ring
        anchors.centerIn: parent
        radius: loading.radius
        strokeWidth: loading.strokeWidth
        colors: [BaseStyleMixin.white10, BaseStyleMixin.accent]

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: loading.visible
        }
    }
}
