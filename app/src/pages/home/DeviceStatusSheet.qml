pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// The device-status sheet: one row per fact, the node id with a copy icon, and a note.
KitModal {
    id: statusSheet
    objectName: "DeviceStatusSheet"
    sheet: true
    cardWidth: 560

    ColumnLayout {
        width: parent.width
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Text {
                anchors.centerIn: parent
                text: statusSheet.props.title || ""
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeading
                font.weight: BaseStyleMixin.weightSemibold
            }
            CloseIcon {
                objectName: "closeIcon"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                onClicked: statusSheet.act("close")
            }
        }
        Item { Layout.preferredHeight: 10 }

        Repeater {
            model: statusSheet.props.rows || []
            delegate: ColumnLayout {
                id: factRow
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 11
                    Layout.bottomMargin: 11
                    spacing: 16
                    Text {
                        Layout.alignment: Qt.AlignTop
                        text: factRow.modelData.label
                        color: BaseStyleMixin.lightGrey
                        font.pixelSize: BaseStyleMixin.fontBody
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            objectName: "rowValue"
                            Layout.fillWidth: true
                            text: factRow.modelData.value
                            color: factRow.modelData.pending === true ? BaseStyleMixin.textSecondary : BaseStyleMixin.textPrimary
                            font.pixelSize: BaseStyleMixin.fontBody
                            horizontalAlignment: Text.AlignRight
                            wrapMode: factRow.index === 2 ? Text.WrapAnywhere : Text.Wrap
                            maximumLineCount: factRow.index === 2 ? 2 : 3
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "rowHint"
                            visible: text.length > 0
                            Layout.fillWidth: true
                            text: factRow.modelData.hint || ""
                            color: BaseStyleMixin.grey
                            font.pixelSize: BaseStyleMixin.fontSmall
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                        }
                    }
                    // A value still being looked up turns a small ring after its text.
                    LoadingRing {
                        objectName: "pendingRing"
                        visible: factRow.modelData.pending === true
                        Layout.alignment: Qt.AlignVCenter
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        lineWidth: 2
                    }
                    Image {
                        objectName: "copyIcon"
                        visible: factRow.index === 2 && statusSheet.props.showCopy === true
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        source: KitFormat.assetUrl("images/copy.svg")
                        sourceSize.width: 36
                        sourceSize.height: 36
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            cursorShape: Qt.PointingHandCursor
                            onClicked: statusSheet.act("copy")
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: BaseStyleMixin.divider
                }
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 14
            text: statusSheet.props.note || ""
            color: BaseStyleMixin.grey
            font.pixelSize: BaseStyleMixin.fontSmall
            wrapMode: Text.Wrap
        }
        Item { Layout.preferredHeight: 12 }
    }
}
