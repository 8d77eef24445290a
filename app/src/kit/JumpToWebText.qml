import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit

// A flat button around `content` (usually a CustomTooltip) that opens `url` in the browser, or
// says that it cannot.
AbstractButton {
    id: button

    property string url: ""
    default property alias content: slot.data

    hoverEnabled: true
    padding: 0
    implicitWidth: slot.childrenRect.width
    implicitHeight: slot.childrenRect.height
    background: Item {}
    // The content sits in a plain child rather than the deferred contentItem, so that the
    // alias can name it.
    Item {
        id: slot
        anchors.fill: parent
    }

    onClicked: BaseViewTool.jumpToWeb(button, url)
}
