import QtQuick
import Halvo.Kit
import Halvo.Bridge
import Halvo.Services
import Halvo.Home

// One line under the node picture: "Today's Est. Rewards", today's estimate to three decimals
// (green and larger) and the reward token's name.
Item {
    id: line

    // The poller's reward model; without one the line shows 0.000.
    property MinerInfo minerInfo: null

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    StateTodayIncomeChartCard {
        id: logic
        minerInfo: line.minerInfo
    }

    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        // Shrinks to the width it is given rather than run past it.
        scale: line.width > 0 && implicitWidth > line.width ? line.width / implicitWidth : 1

        Text {
            id: caption
            objectName: "todayIncomeCaption"
            anchors.baseline: amount.baseline
            text: qsTr("todayIncome") + " "
            color: BaseStyleMixin.textLight
            font.pixelSize: BaseStyleMixin.fontBody
        }

        Text {
            id: amount
            objectName: "todayIncomeValue"
            text: logic.todayIncome
            color: BaseStyleMixin.accent
            font.pixelSize: BaseStyleMixin.fontDisplay
            font.weight: BaseStyleMixin.weightBold
        }

        Text {
            objectName: "todayIncomeToken"
            anchors.baseline: amount.baseline
            text: " " + logic.token
            color: BaseStyleMixin.textLight
            font.pixelSize: BaseStyleMixin.fontBody
        }
    }
}
