import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// The dashboard's node card, top to bottom: the access-point latency (slot), the status line,
// the node picture, the award line, today's reward, the start/stop button, the current-device
// tip with the node id, and the version.
Rectangle {
    id: card
    objectName: "NodeStatusCard"

    property var minerInfo: null
    readonly property alias cardState: cardState
    // The access-point latency row (more views, such as the notice bell, may join it).
    property alias latencySlot: latency.data

    radius: BaseStyleMixin.largeCardRadius
    color: BaseStyleMixin.card
    border.width: 1
    border.color: BaseStyleMixin.cardBorder

    StateNodeStatusCard {
        id: cardState
        objectName: "stateNodeStatusCard"
    }

    Item {
        id: latency
        objectName: "latencySlot"
        anchors.top: parent.top
        anchors.topMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 36
        height: 32

        LatencyView {
            objectName: "homeLatency"
            anchors.fill: parent
            showNotice: true
        }
    }

    Column {
        id: body
        anchors.top: latency.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 36
        spacing: 14

        StartButtonStatus {
            anchors.horizontalCenter: parent.horizontalCenter
            displayState: cardState.displayState
        }

        ImageNodeAnimation {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 230
            height: 230
            online: cardState.online
        }

        NodeAward {
            anchors.horizontalCenter: parent.horizontalCenter
            minerInfo: card.minerInfo
        }

        TodayIncomeChartCard {
            anchors.horizontalCenter: parent.horizontalCenter
            minerInfo: card.minerInfo
        }

        Item { width: 1; height: 4 }

        StartButton {
            anchors.horizontalCenter: parent.horizontalCenter
            running: cardState.running
            enabled: !cardState.actionRunning
            onStartRequested: cardState._onAction(StateNodeStatusCard.Start)
            onStopRequested: cardState._onAction(StateNodeStatusCard.Stop)
        }
    }

    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 36
        spacing: 8

        NodeDriverIdTip {
            anchors.horizontalCenter: parent.horizontalCenter
            onActivated: cardState.showDeviceStatus()
        }

        NodeDriverId {
            id: driverId
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            nodeId: cardState.nodeId
            moreUrl: cardState.nodeInfoUrl
            onMoreRequested: url => BaseViewTool.jumpToWeb(driverId, url)
        }

        Text {
            objectName: "versionText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "V" + cardState.version
            color: BaseStyleMixin.textHint
            font.pixelSize: BaseStyleMixin.fontCaption
        }
    }
}
