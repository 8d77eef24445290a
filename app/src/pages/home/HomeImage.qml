import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// A packaged picture ("images/…") that shows `fallbackText` in its place while the file is
// missing or unreadable, so that a missing picture never leaves a hole.
Item {
    id: picture

    property string name: ""
    property string fallbackText: ""
    property color fallbackColor: BaseStyleMixin.textSecondary
    property int fillMode: Image.PreserveAspectFit
    readonly property bool ready: image.status === Image.Ready

    implicitWidth: 24
    implicitHeight: 24

    Image {
        id: image
        anchors.fill: parent
        source: HomePictures.url(picture.name)
        fillMode: picture.fillMode
        smooth: true
        mipmap: true
        asynchronous: false
        visible: picture.ready
    }

    Text {
        anchors.centerIn: parent
        visible: !picture.ready && picture.fallbackText.length > 0
        text: picture.fallbackText
        color: picture.fallbackColor
        font.pixelSize: Math.max(10, Math.round(picture.height * 0.5))
        font.weight: BaseStyleMixin.weightSemibold
    }
}
