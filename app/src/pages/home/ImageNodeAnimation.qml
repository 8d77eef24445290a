import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// The node picture: the animation while the node is online, the still picture otherwise.
Item {
    id: picture
    objectName: "ImageNodeAnimation"

    property bool online: false
    readonly property bool animated: online

    implicitWidth: 220
    implicitHeight: 220

    // A soft disc behind the picture, which also stands in for a missing picture.
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height) * 0.86
        height: width
        radius: width / 2
        color: BaseStyleMixin.transparent
        border.width: 2
        border.color: picture.online ? BaseStyleMixin.accentLine : BaseStyleMixin.divider
        visible: !(picture.online ? running.status === SteppedPicture.Ready : still.ready)
    }

    SteppedPicture {
        id: running
        objectName: "nodeAnimation"
        anchors.fill: parent
        visible: picture.online && status === SteppedPicture.Ready
        source: picture.online ? HomePictures.url("node_start.gif") : ""
        animating: picture.online
    }

    HomeImage {
        id: still
        objectName: "nodeStill"
        anchors.fill: parent
        visible: !picture.online
        name: "node_stop.jpg"
        fillMode: Image.PreserveAspectFit
    }
}
