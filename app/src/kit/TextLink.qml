import QtQuick
import Halvo.Kit
import QtQuick.Controls.Basic

// A text that acts as a link ("Cancel" under the green button).
AbstractButton {
    id: link

    property color color: BaseStyleMixin.textSecondary
    property real fontSize: BaseStyleMixin.fontBody
    property bool underlined: false

    hoverEnabled: true
    implicitWidth: implicitContentWidth + 16
    implicitHeight: implicitContentHeight + 8
    background: Item {}
    contentItem: Text {
        text: link.text
        color: link.hovered ? BaseStyleMixin.textPrimary : link.color
        font.pixelSize: link.fontSize
        font.underline: link.underlined || link.hovered
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
