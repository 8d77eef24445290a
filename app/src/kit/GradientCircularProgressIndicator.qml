import QtQuick
import Halvo.Kit
import QtQuick.Shapes

// A full ring stroked with a sweep gradient of `colors`, in a square of side 2 × radius. The
// ring's outer edge is inset by nothing and its centre line by half the stroke width.
Item {
    id: indicator

    property real radius: 25
    property real strokeWidth: 5
    property var colors: [BaseStyleMixin.white10, BaseStyleMixin.accent]

    implicitWidth: radius * 2
    implicitHeight: radius * 2

    Shape {
        anchors.fill: parent
        // No layer on this Shape (Qt 6.4): a layered Shape in a dialog torn down while the
        // window syncs a frame is the likely cause of a crash seen there (the Shape's node
        // updated with no renderer behind it). The small ring turns in steps, so drawing it
        // directly costs little; its edges are smoothed by the Shape itself.
        antialiasing: true
        ShapePath {
            strokeWidth: 0
            strokeColor: BaseStyleMixin.transparent
            fillRule: ShapePath.OddEvenFill
            // Sweep from the first colour to the last, turning clockwise from the right.
            fillGradient: ConicalGradient {
                centerX: indicator.radius
                centerY: indicator.radius
                angle: 0
                GradientStop { position: 0.0; color: indicator.colors[indicator.colors.length - 1] }
                GradientStop { position: 1.0; color: indicator.colors[0] }
            }
            PathAngleArc {
                centerX: indicator.radius
                centerY: indicator.radius
                radiusX: indicator.radius
                radiusY: indicator.radius
                startAngle: 0
                sweepAngle: 360
            }
            PathAngleArc {
                moveToStart: true
                centerX: indicator.radius
                centerY: indicator.radius
                radiusX: Math.max(0, indicator.radius - indicator.strokeWidth)
                radiusY: Math.max(0, indicator.radius - indicator.strokeWidth)
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
}
