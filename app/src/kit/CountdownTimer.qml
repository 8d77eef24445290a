pragma ComponentBehavior: Bound

import QtQuick
import Halvo.Kit

// Columns of values side by side with ":" between them, captioned hours, minutes and seconds
// (a fourth value and beyond have no caption). The owner changes `values` to redraw.
Row {
    id: timer

    property var values: []

    spacing: 6

    Repeater {
        model: timer.values ? timer.values.length : 0

        Row {
            id: column
            required property int index
            spacing: 6

            Column {
                spacing: 4
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.max(36, value.implicitWidth + 14)
                    height: 30
                    radius: BaseStyleMixin.chipRadius
                    color: BaseStyleMixin.chip
                    Text {
                        id: value
                        anchors.centerIn: parent
                        text: String(timer.values[column.index])
                        color: BaseStyleMixin.textPrimary
                        font.pixelSize: BaseStyleMixin.fontTitle
                        font.weight: BaseStyleMixin.weightSemibold
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: column.index === 0 ? qsTr("hours") : column.index === 1 ? qsTr("minutes") : column.index === 2 ? qsTr("seconds") : ""
                    color: BaseStyleMixin.grey
                    font.pixelSize: BaseStyleMixin.fontCaption
                }
            }
            Text {
                visible: column.index < timer.values.length - 1
                text: ":"
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontTitle
                height: 30
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
