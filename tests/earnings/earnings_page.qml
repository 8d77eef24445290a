import QtQuick
import Halvo.Kit
import Halvo.Bridge
import Halvo.Services
import Halvo.Home

// A stand-in for the dashboard: the rail's pictures on the left, a status card with the node
// picture, the award line and today's reward, and the summary and chart cards on the right.
Rectangle {
    id: page

    property MinerInfo minerInfo: null
    property bool online: true

    width: 1200
    height: 760
    color: "#0B0D0C"

    Column {
        id: rail
        x: 0
        width: 72
        height: parent.height
        topPadding: 20
        spacing: 22

        Image { anchors.horizontalCenter: parent.horizontalCenter; source: KitFormat.assetUrl("images/logo.png") }
        Repeater {
            model: ["nav_home_sel", "nav_token", "nav_log", "nav_t4", "icon_discord", "icon_telegram",
                    "icon_twitter", "nav_setting", "flag_en", "flag_cn", "icon_info"]
            delegate: Image {
                required property string modelData
                anchors.horizontalCenter: parent.horizontalCenter
                source: KitFormat.assetUrl("images/" + modelData + ".png")
            }
        }
    }

    Rectangle {
        id: statusCard
        x: 84
        y: 20
        width: 340
        height: parent.height - 40
        radius: 16
        color: "#161A18"
        border.color: "#1F2421"

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 60
            spacing: 18

            AnimatedImage {
                anchors.horizontalCenter: parent.horizontalCenter
                source: KitFormat.assetUrl(page.online ? "images/node_start.gif" : "images/node_stop.jpg")
                playing: true
            }
            NodeAward {
                anchors.horizontalCenter: parent.horizontalCenter
                minerInfo: page.minerInfo
            }
            TodayIncomeChartCard {
                anchors.horizontalCenter: parent.horizontalCenter
                minerInfo: page.minerInfo
            }
        }
    }

    Column {
        x: statusCard.x + statusCard.width + 16
        y: 20
        width: parent.width - x - 20
        spacing: 16

        IncomeSummaryCard {
            width: parent.width
            minerInfo: page.minerInfo
        }
        IncomeChartCard {
            objectName: "chart"
            width: parent.width
            height: 760 - 40 - 108 - 16
            minerInfo: page.minerInfo
        }
    }
}
