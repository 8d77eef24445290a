import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// The device-status sheet: one row per fact, the node id with a copy icon, and a note.
KitModal {
    id: sheet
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
                text: sheet.props.title || ""
                color: "white"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            CloseIcon {
                objectName: "closeIcon"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                onClicked: sheet.act("close")
            }
        }
        Item { Layout.preferredHeight: 10 }

        Repeater {
            model: sheet.props.rows || []
            delegate: ColumnLayout {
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
                        text: modelData.label
                        color: "#A0A0A9"
                        font.pixelSize: 14
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            objectName: "rowValue"
                            Layout.fillWidth: true
                            text: modelData.value
                            color: modelData.pending === true ? "#A0A0A9" : "white"
                            font.pixelSize: 14
                            horizontalAlignment: Text.AlignRight
                            wrapMode: index === 2 ? Text.WrapAnywhere : Text.Wrap
                            maximumLineCount: index === 2 ? 2 : 3
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "rowHint"
                            visible: text.length > 0
                            Layout.fillWidth: true
                            text: modelData.hint || ""
                            color: "#909090"
                            font.pixelSize: 12
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                        }
                    }
                    // A value still being looked up turns a small ring after its text.
                    LoadingRing {
                        objectName: "pendingRing"
                        visible: modelData.pending === true
                        Layout.alignment: Qt.AlignVCenter
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        lineWidth: 2
                    }
                    Image {
                        objectName: "copyIcon"
                        visible: index === 2 && sheet.props.showCopy === true
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        source: KitFormat.assetUrl("images/copy.svg")
                        sourceSize: Qt.size(36, 36)
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            cursorShape: Qt.PointingHandCursor
                            onClicked: sheet.act("copy")
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Qt.rgba(1, 1, 1, 0.08)
                }
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 14
            text: sheet.props.note || ""
            color: "#909090"
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Item { Layout.preferredHeight: 12 }
    }
}
