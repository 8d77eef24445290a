import QtQuick
import Halvo.Kit
import Halvo.Home

// The list of access points in the dialog: the automatic-selection switch, one row per access
// point (fastest first) with its latency in its colour, a dot on the picked one and a check mark
// on the configured one, and Cancel/Confirm. After two failed measurements in a row it shows the
// engine's code and message instead, until a measurement succeeds.
Item {
    id: page
    objectName: "LocatorsListPage"

    readonly property var provider: listState.provider
    readonly property var rows: page.provider ? page.provider.dataList : []
    readonly property string configured: page.provider ? page.provider.currentLocatorURL : ""
    readonly property var failure: page.provider ? page.provider.exceptionMap : ({})
    readonly property bool failed: page.failure.code !== undefined

    LocatorsListState {
        id: listState
    }

    Text {
        id: title
        objectName: "locatorsTitle"
        width: parent.width
        text: qsTr("nodeConfig")
        color: BaseStyleMixin.textPrimary
        font.family: BaseStyleMixin.fontFamily
        font.pixelSize: BaseStyleMixin.fontTitle
        font.weight: BaseStyleMixin.weightBold
    }

    Item {
        id: normal
        objectName: "locatorsNormal"
        visible: !page.failed
        anchors.top: title.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        width: parent.width

        Item {
            id: autoRow
            width: parent.width
            height: 32

            Text {
                anchors.left: parent.left
                anchors.right: toggle.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("select_AccessPoint")
                color: BaseStyleMixin.textBody
                elide: Text.ElideRight
                font.family: BaseStyleMixin.fontFamily
                font.pixelSize: BaseStyleMixin.fontBody
            }

            Rectangle {
                id: toggle
                objectName: "autoSwitch"
                readonly property bool checked: listState.autoSelect
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 24
                radius: height / 2
                color: toggle.checked ? BaseStyleMixin.accent : BaseStyleMixin.darkGrey

                Rectangle {
                    width: 18
                    height: 18
                    radius: 9
                    anchors.verticalCenter: parent.verticalCenter
                    x: toggle.checked ? parent.width - width - 3 : 3
                    color: BaseStyleMixin.white
                    Behavior on x { NumberAnimation { duration: 120 } }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: listState.onCheck(!toggle.checked)
                }
            }
        }

        ListView {
            id: list
            objectName: "locatorsList"
            anchors.top: autoRow.bottom
            anchors.topMargin: 12
            anchors.bottom: buttons.top
            anchors.bottomMargin: 16
            width: parent.width
            clip: true
            model: page.rows

            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property color latency: page.provider ? page.provider.latencyColor(row.modelData.timeout) // qmllint disable unqualified
                                                         : BaseStyleMixin.transparent
                objectName: "locatorRow" + row.index
                width: ListView.view.width
                height: Math.max(44, url.implicitHeight + 16)

                Text {
                    id: url
                    objectName: "locatorUrl"
                    anchors.left: parent.left
                    anchors.right: marks.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: KitFormat.fixAutoLines(row.modelData.locator)
                    wrapMode: Text.Wrap
                    color: BaseStyleMixin.textLight
                    font.family: BaseStyleMixin.fontFamily
                    font.pixelSize: BaseStyleMixin.fontSmall
                }

                Row {
                    id: marks
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Rectangle {
                        objectName: "selectedDot"
                        visible: row.modelData.locator === listState.selectedLocator
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: row.latency
                    }
                    Text {
                        objectName: "locatorLatency"
                        width: 64
                        horizontalAlignment: Text.AlignRight
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.timeout + " ms"
                        color: row.latency
                        font.family: BaseStyleMixin.fontFamily
                        font.pixelSize: BaseStyleMixin.fontSmall
                        font.weight: BaseStyleMixin.weightSemibold
                    }
                    Text {
                        objectName: "configuredMark"
                        width: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.locator === page.configured ? "\u2713" : ""
                        color: row.latency
                        font.pixelSize: BaseStyleMixin.fontBody
                        font.weight: BaseStyleMixin.weightBold
                    }
                }

                Rectangle {
                    visible: row.index < page.rows.length - 1 // qmllint disable unqualified
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: BaseStyleMixin.dividerHeight
                    color: BaseStyleMixin.divider
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: listState._onClick(row.index) // qmllint disable unqualified
                }
            }
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            ConfirmButton {
                objectName: "cancelButton"
                text: qsTr("cancelBtn")
                color: BaseStyleMixin.darkGrey
                textColor: BaseStyleMixin.white
                onClicked: listState.cancel()
            }
            ConfirmButton {
                objectName: "confirmButton"
                text: qsTr("confirmBtn")
                opacity: listState.selectedLocator !== "" ? 1.0 : 0.2
                onClicked: listState.confirm()
            }
        }
    }

    Column {
        objectName: "locatorsError"
        visible: page.failed
        anchors.top: title.bottom
        anchors.topMargin: 16
        width: parent.width
        spacing: 10

        Text {
            objectName: "errorCode"
            width: parent.width
            text: page.failed ? String(page.failure.code) : ""
            color: BaseStyleMixin.textBody
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: BaseStyleMixin.fontFamily
            font.pixelSize: BaseStyleMixin.fontBody
        }
        Text {
            objectName: "errorMsg"
            width: parent.width
            text: page.failed ? page.failure.msg : ""
            color: BaseStyleMixin.textSecondary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: BaseStyleMixin.fontFamily
            font.pixelSize: BaseStyleMixin.fontSmall
        }
        Item { width: 1; height: 8 }
        ConfirmButton {
            objectName: "errorCancelButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("cancelBtn")
            color: BaseStyleMixin.darkGrey
            textColor: BaseStyleMixin.white
            onClicked: listState.cancel()
        }
    }
}
