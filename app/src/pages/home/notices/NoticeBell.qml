import QtQuick
import Halvo.Kit
import Halvo.Home

// The notice bell beside the latency pill: lit while a notice has not been looked at. A click
// marks the notices seen and opens the notice list.
Item {
    id: bell
    objectName: "NoticeBell"

    readonly property bool lit: AdsController.hasNewNotice
    readonly property string icon: HomePictures.url(bell.lit ? "icon_note_o.png" : "icon_note_f.png")

    width: 32
    height: 32

    Image {
        anchors.centerIn: parent
        width: 24
        height: 24
        source: bell.icon
        visible: bell.icon !== ""
        fillMode: Image.PreserveAspectFit
    }

    // Drawn when the pictures are not packaged: a bell outline with a green dot when lit.
    Item {
        anchors.centerIn: parent
        width: 20
        height: 22
        visible: bell.icon === ""
        Rectangle {
            x: 3; y: 2; width: 14; height: 15
            radius: 7
            color: BaseStyleMixin.transparent
            border.width: 2
            border.color: BaseStyleMixin.white60
        }
        Rectangle { x: 1; y: 15; width: 18; height: 2; radius: 1; color: BaseStyleMixin.white60 }
        Rectangle { x: 8; y: 18; width: 4; height: 3; radius: 1.5; color: BaseStyleMixin.white60 }
        Rectangle {
            objectName: "bellDot"
            x: 13; y: 0; width: 8; height: 8; radius: 4
            color: BaseStyleMixin.accent
            visible: bell.lit
        }
    }

    MouseArea {
        objectName: "bellTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: AdsController.openNoticeList()
    }
}
