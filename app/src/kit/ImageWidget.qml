import QtQuick
// The linter cannot read this module's types in Qt 6.4 (see .qmllint.ini).
import Qt5Compat.GraphicalEffects
import Halvo.Kit

// A picture `width` wide, centred; its source is chosen by the path: "http…" from the network,
// "assets…" from the packaged assets (scaled to cover), anything else from a local file.
Item {
    id: widget

    property string path: ""
    property color color: BaseStyleMixin.transparent // a tint when not transparent
    readonly property var source: KitFormat.imageSource(path)

    implicitWidth: 24
    implicitHeight: image.status === Image.Ready && image.sourceSize.width > 0
                    ? width * image.sourceSize.height / image.sourceSize.width : width

    Image {
        id: image
        anchors.centerIn: parent
        width: widget.width
        height: widget.height
        source: widget.source.url
        visible: widget.source.kind !== "none"
        asynchronous: widget.source.kind === "network"
        cache: true
        fillMode: widget.source.kind === "asset" ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        smooth: true
    }

    // The tinted form: the picture's shape filled with the colour.
    ColorOverlay {
        anchors.fill: image
        source: image
        color: widget.color
        visible: widget.source.kind !== "none" && widget.color.a > 0
    }
}
