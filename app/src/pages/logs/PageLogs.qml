import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit
import Halvo.Logs

// The logs page: the log files at the left (edge.log first, then the client's days, newest
// first; the chosen one in green) with the button that opens their folder, and at the right the
// chosen file's entries, newest first: the level and time in the level's colour, the message in
// white under them; a line that is not a well-formed entry shows as it is, in grey. Above the
// entries: a text filter, a level filter and a refresh button.
Rectangle {
    id: page
    objectName: "PageLogs"

    readonly property alias pageState: logsState

    radius: BaseStyleMixin.largeCardRadius
    color: BaseStyleMixin.card
    border.width: 1
    border.color: BaseStyleMixin.cardBorder

    StatePageLogs {
        id: logsState
        objectName: "statePageLogs"
    }

    Component.onCompleted: logsState.loadLogFiles()

    function kindColor(kind: int): color {
        switch (kind) {
        case LogEntriesModel.Warning: return BaseStyleMixin.logWarning
        case LogEntriesModel.Error: return BaseStyleMixin.logError
        case LogEntriesModel.Raw: return BaseStyleMixin.grey
        default: return BaseStyleMixin.logInfo
        }
    }

    Text {
        id: heading
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 28
        anchors.topMargin: 24
        text: qsTr("log")
        color: BaseStyleMixin.textPrimary
        font.pixelSize: BaseStyleMixin.fontDisplay
        font.weight: BaseStyleMixin.weightSemibold
    }

    Rectangle {
        id: headingBar
        anchors.left: heading.left
        anchors.top: heading.bottom
        anchors.topMargin: 8
        width: 32
        height: 3
        radius: height / 2
        color: BaseStyleMixin.accent
    }

    // The filters and the refresh button, at the right of the title.
    Row {
        id: tools
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: heading.verticalCenter
        spacing: 10

        TextField {
            id: search
            objectName: "logsTextFilter"
            width: 240
            height: 32
            color: BaseStyleMixin.textPrimary
            placeholderText: qsTr("logsFilterHint")
            placeholderTextColor: BaseStyleMixin.textHint
            font.pixelSize: BaseStyleMixin.fontSmall
            leftPadding: 12
            rightPadding: 12
            selectByMouse: true
            background: Rectangle {
                radius: BaseStyleMixin.chipRadius
                color: BaseStyleMixin.panel
                border.width: 1
                border.color: search.activeFocus ? BaseStyleMixin.accentLine : BaseStyleMixin.cardBorder
            }
            // Typing is gathered for a moment so that a large file is filtered once per pause.
            onTextChanged: typing.restart()
            Timer {
                id: typing
                interval: 200
                onTriggered: logsState.textFilter = search.text
            }
        }

        Row {
            id: levels
            objectName: "logsLevelFilter"
            spacing: 4
            Repeater {
                model: [qsTr("logsLevelAll"), qsTr("logsLevelInfo"), qsTr("logsLevelWarning"), qsTr("logsLevelError")]
                delegate: Rectangle {
                    id: chip
                    required property int index
                    required property string modelData
                    objectName: "logsLevel" + index
                    readonly property bool chosen: logsState.levelFilter === index // qmllint disable unqualified
                    width: chipText.implicitWidth + 20
                    height: 32
                    radius: BaseStyleMixin.chipRadius
                    color: chosen ? BaseStyleMixin.accentSoft : chipMouse.containsMouse ? BaseStyleMixin.chipHover : BaseStyleMixin.chip
                    border.width: chosen ? 1 : 0
                    border.color: BaseStyleMixin.accentLine
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData
                        color: chip.chosen ? BaseStyleMixin.accent : BaseStyleMixin.textBody
                        font.pixelSize: BaseStyleMixin.fontSmall
                    }
                    MouseArea {
                        id: chipMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: logsState.levelFilter = chip.index // qmllint disable unqualified
                    }
                }
            }
        }

        Rectangle {
            id: refresh
            objectName: "logsRefresh"
            width: refreshText.implicitWidth + 24
            height: 32
            radius: BaseStyleMixin.chipRadius
            color: refreshMouse.containsMouse ? BaseStyleMixin.chipHover : BaseStyleMixin.chip
            Text {
                id: refreshText
                anchors.centerIn: parent
                text: qsTr("logsRefresh")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontSmall
            }
            MouseArea {
                id: refreshMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    logsState.textFilter = search.text
                    logsState.refresh()
                }
            }
        }
    }

    // Two columns, the right one four times as wide as the left.
    Item {
        id: columns
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: headingBar.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 20
        anchors.bottomMargin: 24

        readonly property real gap: 16
        readonly property real leftWidth: (width - gap) / 5

        Rectangle {
            id: fileColumn
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: columns.leftWidth
            radius: BaseStyleMixin.itemRadius
            color: BaseStyleMixin.panel

            ListView {
                id: fileList
                objectName: "logsFileList"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: openFolder.top
                anchors.margins: 8
                clip: true
                model: logsState.fileNames
                boundsBehavior: Flickable.StopAtBounds
                delegate: Rectangle {
                    id: fileItem
                    required property int index
                    required property string modelData
                    objectName: "logFile" + index
                    readonly property bool chosen: logsState.selection === index // qmllint disable unqualified
                    width: ListView.view.width
                    height: 36
                    radius: BaseStyleMixin.chipRadius
                    color: chosen ? BaseStyleMixin.accentFaint : fileMouse.containsMouse ? BaseStyleMixin.hoverFill : BaseStyleMixin.transparent
                    Text {
                        objectName: "logFileName"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        text: fileItem.modelData
                        elide: Text.ElideMiddle
                        color: fileItem.chosen ? BaseStyleMixin.accent : BaseStyleMixin.white
                        font.pixelSize: BaseStyleMixin.fontBody
                    }
                    MouseArea {
                        id: fileMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: logsState.loadLogFile(fileItem.index) // qmllint disable unqualified
                    }
                }
            }

            Text {
                objectName: "logsNoFiles"
                anchors.centerIn: fileList
                width: fileList.width - 16
                visible: logsState.listed && logsState.logFiles.length === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("logsNoFiles")
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontSmall
            }

            ConfirmButton {
                id: openFolder
                objectName: "openLogFolder"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                implicitHeight: 34
                fontSize: BaseStyleMixin.fontNote
                text: qsTr("openLogFolder")
                onClicked: logsState.openLogFolder()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }

        Rectangle {
            id: entryColumn
            anchors.left: fileColumn.right
            anchors.leftMargin: columns.gap
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            radius: BaseStyleMixin.itemRadius
            color: BaseStyleMixin.panel

            // How many lines of the file are not well-formed entries.
            Rectangle {
                id: notice
                objectName: "logsUnreadableNotice"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                visible: logsState.unreadable > 0
                height: visible ? noticeText.implicitHeight + 14 : 0
                radius: BaseStyleMixin.chipRadius
                color: BaseStyleMixin.chip
                Text {
                    id: noticeText
                    objectName: "logsUnreadableText"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    elide: Text.ElideRight
                    text: qsTr("logsUnreadableLines").replace("%1", logsState.unreadable)
                    color: BaseStyleMixin.logWarning
                    font.pixelSize: BaseStyleMixin.fontSmall
                }
            }

            ListView {
                id: entryList
                objectName: "logsEntryList"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: notice.visible ? notice.bottom : parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 8
                anchors.rightMargin: 4
                clip: true
                model: logsState.entries
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Item {
                    id: entryItem
                    required property int index
                    required property string level
                    required property string ts
                    required property string msg
                    required property bool raw
                    required property int kind
                    objectName: "logEntry"
                    width: ListView.view.width - 12
                    height: body.y + body.height + 10

                    Text {
                        id: head
                        objectName: "logEntryHead"
                        x: 8
                        y: 8
                        width: parent.width - 16
                        visible: !entryItem.raw
                        height: visible ? implicitHeight : 0
                        text: entryItem.level + " - " + entryItem.ts
                        elide: Text.ElideRight
                        color: page.kindColor(entryItem.kind) // qmllint disable unqualified
                        font.pixelSize: BaseStyleMixin.fontSmall
                        font.weight: BaseStyleMixin.weightMedium
                    }
                    Text {
                        id: body
                        objectName: "logEntryMsg"
                        x: 8
                        y: head.y + head.height + (entryItem.raw ? 0 : 3)
                        width: parent.width - 16
                        text: entryItem.msg
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 12
                        elide: Text.ElideRight
                        color: entryItem.raw ? BaseStyleMixin.grey : BaseStyleMixin.white
                        font.pixelSize: BaseStyleMixin.fontNote
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 8
                        height: BaseStyleMixin.dividerHeight
                        color: BaseStyleMixin.divider
                    }
                }
            }

            // Why the list is empty: no file, an empty file, or a filter that lets nothing through.
            Text {
                objectName: "logsEmptyText"
                anchors.centerIn: entryList
                width: entryList.width * 0.8
                visible: !logsState.loading && logsState.listed && logsState.entries.count === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: logsState.logFiles.length === 0 ? qsTr("nothistory")
                      : logsState.fileEntryCount === 0 ? qsTr("logsEmptyFile")
                      : qsTr("logsNoMatch")
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontBody
            }

            LoadingRing {
                objectName: "logsLoading"
                anchors.centerIn: entryList
                visible: logsState.loading && logsState.entries.count === 0
            }
        }
    }
}
