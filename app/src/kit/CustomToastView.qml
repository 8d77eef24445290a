import QtQuick
import Halvo.Kit

// The plain toast: across the window with 40 of margin on each side, its top at two fifths of
// the window's height (moved down by the toast's offset), white text on black at 80 %.
Item {
    id: view
    objectName: "CustomToastView"

    anchors.fill: parent

    Item {
        id: entry
        visible: CustomToast.entryPresent
        x: 40
        width: view.width - 80
        y: view.height * 2 / 5 + CustomToast.offsetY
        height: bubble.height

        Rectangle {
            id: shadow
            anchors.fill: bubble
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: bubble.radius
            color: BaseStyleMixin.black
            opacity: bubble.opacity * 0.3
        }
        Rectangle {
            id: bubble
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, label.implicitWidth + 2 * CustomToast.horizontalPadding)
            height: label.implicitHeight + 2 * CustomToast.verticalPadding
            radius: BaseStyleMixin.pillRadius
            color: BaseStyleMixin.scrim
            opacity: CustomToast.showing ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: CustomToast.showing ? CustomToast.fadeInTime : CustomToast.fadeOutTime }
            }

            Text {
                id: label
                objectName: "toastText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, entry.width - 2 * CustomToast.horizontalPadding)
                text: CustomToast.message
                color: CustomToast.textColor
                font.pixelSize: CustomToast.fontSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
