pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Services
import Halvo.Setting

// The migration records: a header and one row per migration, newest first, with its time, its
// two folders, its outcome, what it left behind and the link that deletes that.
Item {
    id: history
    objectName: "PageHistoryPage"

    // The logic is found by its type: the singleton is the registered logic.
    readonly property PageHistoryLogic logic: PageHistoryLogic
    readonly property PageHistoryState historyState: logic.pageState
    // Shares of the width: time, path, state, residual files, operation.
    readonly property var shares: [0.17, 0.41, 0.1, 0.16, 0.16]

    Component.onCompleted: if (logic) logic.onBuild()

    component Cell: Item {
        property int column: 0
        Layout.preferredWidth: history.width * history.shares[column]
        Layout.fillHeight: true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 40
            radius: BaseStyleMixin.smallRadius
            color: BaseStyleMixin.chip
            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: ["time", "path", "state", "residualFiles", "operation"]
                    Cell {
                        id: head
                        required property string modelData
                        required property int index
                        column: index
                        Text {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: head.index === 4 ? Text.AlignRight : Text.AlignLeft
                            text: qsTr(head.modelData)
                            color: BaseStyleMixin.textSecondary
                            font.pixelSize: BaseStyleMixin.fontSmall
                            font.weight: BaseStyleMixin.weightMedium
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        ListView {
            objectName: "historyRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: history.historyState ? history.historyState.rows : []

            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "historyRow" + index
                width: ListView.view.width
                height: 96
                color: index % 2 === 0 ? BaseStyleMixin.panel : BaseStyleMixin.card

                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    Cell {
                        column: 0
                        Text {
                            anchors.fill: parent
                            anchors.margins: 12
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                            text: row.modelData.time
                            color: BaseStyleMixin.textBody
                            font.pixelSize: BaseStyleMixin.fontSmall
                        }
                    }
                    Cell {
                        column: 1
                        Column {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.margins: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Text {
                                width: parent.width
                                text: row.modelData.oldPath
                                color: BaseStyleMixin.textBody
                                font.pixelSize: BaseStyleMixin.fontSmall
                                elide: Text.ElideMiddle
                            }
                            Text {
                                width: parent.width
                                text: row.modelData.newPath
                                color: BaseStyleMixin.textBody
                                font.pixelSize: BaseStyleMixin.fontSmall
                                elide: Text.ElideMiddle
                            }
                        }
                    }
                    Cell {
                        column: 2
                        Text {
                            anchors.fill: parent
                            anchors.margins: 12
                            verticalAlignment: Text.AlignVCenter
                            text: row.modelData.statusText
                            color: row.modelData.statusText === qsTr("historySuccess") ? BaseStyleMixin.accent : BaseStyleMixin.errorText
                            font.pixelSize: BaseStyleMixin.fontSmall
                        }
                    }
                    Cell {
                        column: 3
                        Column {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.margins: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                objectName: "residualSize"
                                text: row.modelData.sizeText
                                color: BaseStyleMixin.textBody
                                font.pixelSize: BaseStyleMixin.fontSmall
                            }
                            Text {
                                objectName: "residualLabel"
                                visible: text !== ""
                                width: parent.width
                                wrapMode: Text.WordWrap
                                text: row.modelData.label
                                color: BaseStyleMixin.yellow
                                font.pixelSize: BaseStyleMixin.fontCaption
                            }
                        }
                    }
                    Cell {
                        column: 4
                        LoadingRing {
                            objectName: "deletingRing"
                            visible: row.modelData.spinning
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            lineWidth: 2
                        }
                        TextLink {
                            objectName: "deleteLink"
                            visible: !row.modelData.spinning && text !== ""
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - 8)
                            text: row.modelData.linkText
                            underlined: true
                            color: BaseStyleMixin.accent
                            fontSize: BaseStyleMixin.fontSmall
                            onClicked: if (history.logic) history.logic.onDelete(row.index)
                        }
                    }
                }
            }
        }
    }
}
