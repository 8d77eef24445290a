import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Services
import Halvo.Setting

// The network pane: the node's speed limits and traffic caps, each group behind a switch, and
// "Confirm modifications" at the bottom.
Item {
    id: pane
    objectName: "PageSettingWifiPage"

    // The logic is found by its type: the singleton is the registered logic.
    readonly property PageSettingWifiLogic logic: PageSettingWifiLogic
    readonly property PageSettingWifiState pageState: logic.pageState

    component GroupSwitch: Switch {
        id: control
        implicitWidth: 48
        implicitHeight: 26
        indicator: Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: control.checked ? BaseStyleMixin.accent : BaseStyleMixin.grey
            Rectangle {
                width: 20
                height: 20
                radius: 10
                y: 3
                x: control.checked ? parent.width - width - 3 : 3
                color: BaseStyleMixin.white
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
        contentItem: Item {}
    }

    component SectionLabel: Text {
        color: BaseStyleMixin.textSecondary
        font.pixelSize: BaseStyleMixin.fontBody
        font.weight: BaseStyleMixin.weightMedium
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 14

        Text {
            text: qsTr("wifiSettings")
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontHeading
            font.weight: BaseStyleMixin.weightSemibold
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: BaseStyleMixin.dividerHeight
            color: BaseStyleMixin.divider
        }

        SectionLabel { text: qsTr("broadband") }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: speedGroup.implicitHeight + 36
            radius: BaseStyleMixin.cardRadius
            color: BaseStyleMixin.panel
            ColumnLayout {
                id: speedGroup
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 18
                spacing: 14
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: qsTr("broadbandThrottling")
                            color: BaseStyleMixin.textPrimary
                            font.pixelSize: BaseStyleMixin.fontTitle
                            font.weight: BaseStyleMixin.weightSemibold
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("broadbandThrottlingDes")
                            wrapMode: Text.WordWrap
                            color: BaseStyleMixin.textSecondary
                            font.pixelSize: BaseStyleMixin.fontNote
                        }
                    }
                    GroupSwitch {
                        objectName: "throttlingSwitch"
                        checked: pane.pageState ? pane.pageState.throttlingOn : false
                        onToggled: if (pane.logic) pane.logic.clearData(1, checked)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: pane.pageState ? pane.pageState.throttlingOn : false
                    spacing: 24
                    SettingWifiEntry {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        logic: pane.logic
                        which: PageSettingWifiState.UpStep
                        caption: qsTr("maximumUploadDes")
                        unit: "MB/s"
                        value: pane.pageState ? pane.pageState.maxUpStep : ""
                    }
                    SettingWifiEntry {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        logic: pane.logic
                        which: PageSettingWifiState.DownStep
                        caption: qsTr("maximumDownloadDes")
                        unit: "MB/s"
                        value: pane.pageState ? pane.pageState.maxDownStep : ""
                    }
                }
            }
        }

        SectionLabel { text: qsTr("totalDataUsage") }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: volumeGroup.implicitHeight + 36
            radius: BaseStyleMixin.cardRadius
            color: BaseStyleMixin.panel
            ColumnLayout {
                id: volumeGroup
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 18
                spacing: 14
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: qsTr("totalDataUsageLimit")
                            color: BaseStyleMixin.textPrimary
                            font.pixelSize: BaseStyleMixin.fontTitle
                            font.weight: BaseStyleMixin.weightSemibold
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("totalDataUsageDes2")
                            wrapMode: Text.WordWrap
                            color: BaseStyleMixin.textSecondary
                            font.pixelSize: BaseStyleMixin.fontNote
                        }
                    }
                    GroupSwitch {
                        objectName: "volumeSwitch"
                        checked: pane.pageState ? pane.pageState.volumeLimitOn : false
                        onToggled: if (pane.logic) pane.logic.clearData(2, checked)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: pane.pageState ? pane.pageState.volumeLimitOn : false
                    spacing: 24
                    SettingWifiEntry {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        logic: pane.logic
                        which: PageSettingWifiState.UpFlow
                        caption: qsTr("maximumUploadVolumeDes")
                        unit: "GB"
                        value: pane.pageState ? pane.pageState.maxUpFlow : ""
                    }
                    SettingWifiEntry {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        logic: pane.logic
                        which: PageSettingWifiState.DownFlow
                        caption: qsTr("maximumDownloadVolumeDes")
                        unit: "GB"
                        value: pane.pageState ? pane.pageState.maxDownFlow : ""
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        ConfirmButton {
            objectName: "wifiConfirm"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 320
            text: qsTr("restartApplicationMac")
            onClicked: if (pane.logic) pane.logic.onSubMit(pane)
        }
    }

    Component.onCompleted: if (logic) logic.onReady()
}
