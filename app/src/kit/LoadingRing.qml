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
        // Drawn once at twice the size and scaled down: smooth edges without a multisampled
        // buffer; turning it moves the picture and draws nothing new.
        antialiasing: true
        layer.enabled: true
        layer.smooth: true
        // Qt.size() makes a size of reals; the layer takes it as its whole-pixel texture size.
        layer.textureSize: Qt.size(width * 2, height * 2) // qmllint disable type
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
