pragma ComponentBehavior: Bound

import QtQuick
import Halvo.Kit
import Halvo.Bridge
import Halvo.Services
import Halvo.Home

// The reward summary: accumulated, yesterday's, 7-day and 30-day rewards in four columns split
// by thin lines, each value cut to one decimal and followed by the reward token's name.
Rectangle {
    id: card

    // The poller's reward model; without one the card shows zeros.
    property MinerInfo minerInfo: null

    implicitWidth: 720
    implicitHeight: 108
    radius: BaseStyleMixin.cardRadius
    color: BaseStyleMixin.card
    border.color: BaseStyleMixin.cardBorder
    border.width: 1

    StateIncomeSummaryCard {
        id: logic
        minerInfo: card.minerInfo
    }

    Row {
        id: columns
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8

        Repeater {
            model: ["total", "yesterday", "week", "month"]

            delegate: Item {
                id: column
                required property string modelData
                required property int index

                readonly property string caption: modelData === "total" ? qsTr("totalIncome")
                                                : modelData === "yesterday" ? qsTr("yesterdayIncome")
                                                : modelData === "week" ? qsTr("weekIncome")
                                                : qsTr("monthIncome")
                readonly property string value: modelData === "total" ? logic.totalIncome
                                              : modelData === "yesterday" ? logic.yesterdayIncome
                                              : modelData === "week" ? logic.weekIncome
                                              : logic.monthIncome

                width: columns.width / 4
                height: columns.height

                // The thin line between two columns.
                Rectangle {
                    visible: column.index > 0
                    width: 1
                    height: parent.height * 0.44
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    color: BaseStyleMixin.divider
                }

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 10

                    Text {
                        objectName: "summaryCaption_" + column.modelData
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: column.caption
                        color: BaseStyleMixin.grey
                        font.pixelSize: BaseStyleMixin.fontNote
                        elide: Text.ElideRight
                    }

                    // The number, a blank, and the token's name in a smaller bold face.
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 0
                        // A very large figure shrinks to its column rather than run into the next.
                        scale: implicitWidth > parent.width ? parent.width / implicitWidth : 1

                        Text {
                            id: valueText
                            objectName: "summaryValue_" + column.modelData
                            text: column.value
                            color: BaseStyleMixin.textPrimary
                            font.pixelSize: BaseStyleMixin.fontDisplay
                            font.weight: BaseStyleMixin.weightSemibold
                        }

                        Text {
                            objectName: "summaryToken_" + column.modelData
                            anchors.baseline: valueText.baseline
                            text: " " + logic.token
                            color: BaseStyleMixin.textLight
                            font.pixelSize: BaseStyleMixin.fontSmall
                            font.weight: BaseStyleMixin.weightBold
                        }
                    }
                }
            }
        }
    }
}
