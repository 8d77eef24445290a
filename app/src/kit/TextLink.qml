import QtQuick
import QtQuick.Controls.Basic

// A text that acts as a link ("Cancel" under the green button).
AbstractButton {
    id: link

    property color color: Qt.rgba(1, 1, 1, 0.6)
    property real fontSize: 14
    property bool underlined: false

    hoverEnabled: true
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 8
    background: Item {}
    contentItem: Text {
        id: label
        text: link.text
        color: link.hovered ? "white" : link.color
        font.pixelSize: link.fontSize
        font.underline: link.underlined || link.hovered
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
