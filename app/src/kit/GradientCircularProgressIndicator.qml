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
        // Drawn once at twice the size and scaled down: smooth edges without a multisampled
        // buffer; turning the ring moves the picture and draws nothing new.
        antialiasing: true
        layer.enabled: true
        layer.smooth: true
        // Qt.size() makes a size of reals; the layer takes it as its whole-pixel texture size.
        layer.textureSize: Qt.size(width * 2, height * 2) // qmllint disable type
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
