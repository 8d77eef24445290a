import QtQuick
import Halvo.Kit
import Halvo.Home

// A picture from the network, loaded without holding up the window, with an image icon on a
// faint background while it loads or when it cannot be had.
Item {
    id: picture

    property string url: ""
    property real radius: 0
    readonly property bool ready: image.status === Image.Ready

    Rectangle {
        anchors.fill: parent
        radius: picture.radius
        color: BaseStyleMixin.accentFaint
        visible: !picture.ready

        // The stand-in: a small framed landscape.
        Rectangle {
            anchors.centerIn: parent
            width: 36
            height: 28
            radius: 4
            color: BaseStyleMixin.transparent
            border.width: 2
            border.color: BaseStyleMixin.white60
            Rectangle { x: 6; y: 6; width: 6; height: 6; radius: 3; color: BaseStyleMixin.white60 }
        }
    }

    Image {
        id: image
        objectName: "remoteImage"
        anchors.fill: parent
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        source: NoticePictures.source(picture.url)
        visible: picture.ready
    }
}
