import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit

// The close icon at the top right of dialogs and sheets.
AbstractButton {
    id: button
    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true

    background: Rectangle {
        radius: width / 2
        color: button.hovered ? BaseStyleMixin.white10 : BaseStyleMixin.transparent
    }
    contentItem: Image {
        source: KitFormat.assetUrl("images/close.svg")
        sourceSize.width: 20
        sourceSize.height: 20
        fillMode: Image.PreserveAspectFit
    }
}
