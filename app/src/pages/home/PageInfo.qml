import QtQuick
import Halvo.Home

// The node dashboard: the node card in the left third; the notices, the reward summary and
// the 14-day chart in the right two thirds. Once shown, it starts the housekeeping chores on
// every tick for the rest of the run.
Item {
    id: page
    objectName: "PageInfo"

    property var minerInfo: null
    // The notice marquee goes here.
    property alias noticeSlot: notice.data

    readonly property real gap: 16

    NodeStatusCard {
        id: nodeCard
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.round((parent.width - page.gap) / 3)
        minerInfo: page.minerInfo
    }

    Column {
        id: right
        anchors.left: nodeCard.right
        anchors.leftMargin: page.gap
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        spacing: page.gap

        Item {
            id: notice
            objectName: "noticeSlot"
            width: right.width
            // Takes room only once it holds the marquee.
            height: childrenRect.height
            visible: children.length > 0 && height > 0

            MyMarqueeWidget {}
        }

        IncomeSummaryCard {
            id: summary
            width: right.width
            minerInfo: page.minerInfo
        }

        IncomeChartCard {
            width: right.width
            height: right.height - summary.height - right.spacing
                    - (notice.visible ? notice.height + right.spacing : 0)
            minerInfo: page.minerInfo
        }
    }

    Component.onCompleted: HomeHousekeeping.subscribeAfterFirstFrame(page)
}
