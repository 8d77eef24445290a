import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit

// The green action button: a rounded box (radius 40) with black bold text. `clicked` is the press.
AbstractButton {
    id: button

    property real fontSize: BaseStyleMixin.fontTitle
    property color color: BaseStyleMixin.accent
    property color textColor: BaseStyleMixin.black

    implicitHeight: 38
    implicitWidth: Math.max(120, implicitContentWidth + 48)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: BaseStyleMixin.pillRadius
        color: button.color
        opacity: !button.enabled ? 0.4 : button.pressed ? 0.75 : button.hovered ? 0.9 : 1.0
    }
    contentItem: Text {
        text: button.text
        color: button.textColor
        font.pixelSize: button.fontSize > 0 ? button.fontSize : BaseStyleMixin.fontTitle
        font.weight: BaseStyleMixin.weightBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
