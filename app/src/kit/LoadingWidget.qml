import QtQuick
import Halvo.Kit

// The loading mark: a ring fading from white at 10 % to the accent green, one turn per second.
Item {
    id: loading

    property real radius: 25
    property real strokeWidth: 5

    implicitWidth: radius * 2
    implicitHeight: radius * 2

    GradientCircularProgressIndicator {
        id: ring
        objectName: "turningRing"
        anchors.centerIn: parent
        radius: loading.radius
        strokeWidth: loading.strokeWidth
        colors: [BaseStyleMixin.white10, BaseStyleMixin.accent]
    }

    SteppedTurn {
        target: ring
    }
}
