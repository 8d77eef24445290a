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
        color: button.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
    }
    contentItem: Image {
        source: KitFormat.assetUrl("images/close.svg")
        sourceSize: Qt.size(20, 20)
        fillMode: Image.PreserveAspectFit
    }
}
