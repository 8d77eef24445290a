import QtQuick
import Halvo.Kit
import QtQuick.Shapes

// A spinning arc in the accent green.
Item {
    id: ring
    property color color: BaseStyleMixin.accent
    property real lineWidth: 4

    Shape {
        id: arc
        objectName: "turningRing"
        anchors.fill: parent
        // No layer on this Shape (Qt 6.4): a layered Shape in a dialog torn down while the
        // window syncs a frame is the likely cause of a crash seen there (the Shape's node
        // updated with no renderer behind it). The small ring turns in steps, so drawing it
        // directly costs little; its edges are smoothed by the Shape itself.
        antialiasing: true
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.lineWidth
            fillColor: BaseStyleMixin.transparent
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.width / 2 - ring.lineWidth
                radiusY: ring.height / 2 - ring.lineWidth
                startAngle: 0
                sweepAngle: 270
            }
        }
    }

    SteppedTurn {
        target: arc
    }
}
