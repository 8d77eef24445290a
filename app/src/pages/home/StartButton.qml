import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// The start/stop button: "Start Earning" (green) while the node is not running, "Stop Earning"
// (grey) while it runs. It asks for the action that fits; the card's logic does the rest.
AbstractButton {
    id: button
    objectName: "StartButton"

    property bool running: false
    signal startRequested()
    signal stopRequested()

    implicitWidth: 260
    implicitHeight: 48
    hoverEnabled: true
    text: running ? qsTr("stopEarning") : qsTr("startEarning")

    background: Rectangle {
        radius: height / 2
        color: button.running ? (button.hovered ? BaseStyleMixin.chipHover : BaseStyleMixin.chip) : BaseStyleMixin.accent
        opacity: button.pressed ? 0.85 : (button.hovered && !button.running ? 0.92 : 1.0)
        border.width: button.running ? 1 : 0
        border.color: BaseStyleMixin.white10
    }

    contentItem: Text {
        objectName: "startButtonText"
        text: button.text
        color: button.running ? BaseStyleMixin.textPrimary : BaseStyleMixin.black
        font.pixelSize: BaseStyleMixin.fontTitle
        font.weight: BaseStyleMixin.weightBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    onClicked: running ? stopRequested() : startRequested()
}
