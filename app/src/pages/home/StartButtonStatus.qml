import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// The node's status line with its mark: grey dot "Pending connection" while stopped, a small
// green-on-grey ring "Reconnecting" while running offline, a green dot "Normal" while online.
Item {
    id: status
    objectName: "StartButtonStatus"

    property int displayState: 0 // StateNodeStatusCard.DisplayState
    readonly property color tone: displayState === 2 ? BaseStyleMixin.accent
                                : displayState === 1 ? BaseStyleMixin.yellow : BaseStyleMixin.grey

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        Item {
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                objectName: "statusDot"
                visible: status.displayState !== 1
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: BaseStyleMixin.chipRadius
                color: status.displayState === 2 ? BaseStyleMixin.accent : BaseStyleMixin.grey

                // A soft halo while online.
                Rectangle {
                    visible: status.displayState === 2
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    radius: width / 2
                    color: BaseStyleMixin.transparent
                    border.width: 3
                    border.color: BaseStyleMixin.accentLine
                }
            }

            GradientCircularProgressIndicator {
                id: statusRing
                objectName: "statusRing"
                visible: status.displayState === 1
                anchors.centerIn: parent
                radius: BaseStyleMixin.chipRadius
                strokeWidth: 2
                colors: [BaseStyleMixin.grey, BaseStyleMixin.accent]
            }

            SteppedTurn {
                target: statusRing
                active: status.displayState === 1
            }
        }

        Text {
            objectName: "statusText"
            anchors.verticalCenter: parent.verticalCenter
            text: status.displayState === 2 ? qsTr("node_status_succeed")
                : status.displayState === 1 ? qsTr("node_status_reconnect") : qsTr("node_status_error")
            color: status.tone
            font.pixelSize: BaseStyleMixin.fontBodyLarge
            font.weight: BaseStyleMixin.weightMedium
        }
    }
}
