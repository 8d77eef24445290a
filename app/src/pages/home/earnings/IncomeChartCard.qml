pragma ComponentBehavior: Bound

import QtQuick
import Halvo.Kit
import Halvo.Bridge
import Halvo.Services
import Halvo.Home

// The rewards of the last 14 days as bars: the scale on the left (a full bar is worth the
// top label), the day under each bar, and the value of the bar under the pointer in a tooltip.
Rectangle {
    id: card

    // The poller's reward model; without one the chart is empty at the scale 10, 5, 0.
    property MinerInfo minerInfo: null

    readonly property color accent: BaseStyleMixin.accent

    implicitWidth: 720
    implicitHeight: 400
    radius: BaseStyleMixin.cardRadius
    color: BaseStyleMixin.card
    border.color: BaseStyleMixin.cardBorder
    border.width: 1

    IncomeChartCardState {
        id: logic
        minerInfo: card.minerInfo
    }

    Text {
        id: title
        objectName: "chartTitle"
        x: 24
        y: 20
        text: qsTr("incomeStatistics") + " (" + logic.token + ")"
        color: BaseStyleMixin.textPrimary
        font.pixelSize: BaseStyleMixin.fontTitle
        font.weight: BaseStyleMixin.weightSemibold
    }

    // The scale: the three labels at the top, middle and bottom of the plot.
    Item {
        id: axis
        x: 24
        width: 40
        anchors.top: plot.top
        anchors.bottom: plot.bottom

        Repeater {
            model: logic.axisLabels
            delegate: Text {
                required property var modelData
                required property int index
                objectName: "axisLabel_" + index
                width: axis.width - 8
                y: index * axis.height / 2 - height / 2
                horizontalAlignment: Text.AlignRight
                text: String(modelData)
                color: BaseStyleMixin.grey
                font.pixelSize: BaseStyleMixin.fontCaption
            }
        }
    }

    Item {
        id: plot
        objectName: "chartPlot"
        anchors.left: axis.right
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.top: title.bottom
        anchors.topMargin: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 44

        readonly property real slotWidth: logic.barCount > 0 ? width / logic.barCount : width

        // Guide lines at the three labels.
        Repeater {
            model: 3
            delegate: Rectangle {
                required property int index
                x: 0
                y: index * (plot.height / 2) - (index === 2 ? 1 : 0)
                width: plot.width
                height: 1
                color: index === 2 ? BaseStyleMixin.gridLineStrong : BaseStyleMixin.gridLine
            }
        }

        Repeater {
            id: bars
            model: logic.barCount

            delegate: Item {
                id: slot
                required property int index
                readonly property var bar: logic.bars[index] || ({ k: "", v: 0, selected: false, ratio: 0, text: "" })

                objectName: "chartSlot_" + index
                x: index * plot.slotWidth
                width: plot.slotWidth
                height: plot.height

                // The bar: rounded at the top, square at the base, with a vertical gradient.
                Item {
                    id: barShape
                    objectName: "chartBar_" + slot.index
                    property bool selected: slot.bar.selected
                    width: slot.width / 2
                    height: slot.bar.ratio * plot.height
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    clip: true

                    Rectangle {
                        width: parent.width
                        height: parent.height + radius
                        radius: Math.min(6, parent.width / 2)
                        gradient: Gradient {
                            GradientStop {
                                position: 0.0
                                color: barShape.selected ? BaseStyleMixin.accentLight : card.accent
                            }
                            GradientStop {
                                position: 1.0
                                color: barShape.selected ? card.accent : BaseStyleMixin.accentSoft
                            }
                        }
                    }
                }

                // A day without rewards still shows where its bar stands.
                Rectangle {
                    visible: slot.bar.ratio <= 0
                    width: slot.width / 2
                    height: 2
                    radius: height / 2
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: slot.bar.selected ? card.accent : BaseStyleMixin.accentLine
                }

                Text {
                    objectName: "chartDay_" + slot.index
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: parent.height + 10
                    text: slot.bar.k
                    color: slot.bar.selected ? BaseStyleMixin.textPrimary : BaseStyleMixin.grey
                    font.pixelSize: BaseStyleMixin.fontCaption
                }

                MouseArea {
                    objectName: "chartHover_" + slot.index
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                    onContainsMouseChanged: logic.setSelected(slot.index, containsMouse)
                }
            }
        }

        // The value of the bar under the pointer, just above it.
        Item {
            id: tooltip
            objectName: "chartTooltip"

            readonly property int index: logic.hoveredIndex
            readonly property var bar: index >= 0 ? logic.bars[index] : null

            visible: bar !== null && bar !== undefined
            width: bubble.width
            height: bubble.height + 6
            x: Math.max(-axis.width, Math.min(plot.width - width,
                        (index + 0.5) * plot.slotWidth - width / 2))
            y: plot.height - (bar ? bar.ratio : 0) * plot.height - height - 6
            z: 10

            Rectangle {
                id: bubble
                width: label.implicitWidth + 24
                height: label.implicitHeight + 14
                radius: BaseStyleMixin.tooltipRadius
                color: BaseStyleMixin.tooltip

                Text {
                    id: label
                    objectName: "chartTooltipText"
                    anchors.centerIn: parent
                    text: tooltip.bar ? tooltip.bar.text : ""
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontSmall
                }
            }

            // The tail pointing at the bar.
            Rectangle {
                width: 10
                height: 10
                rotation: 45
                color: BaseStyleMixin.tooltip
                x: Math.max(6, Math.min(bubble.width - width - 6, (tooltip.index + 0.5) * plot.slotWidth - tooltip.x - width / 2))
                y: bubble.height - height / 2 - 1
                z: -1
            }
        }
    }
}
