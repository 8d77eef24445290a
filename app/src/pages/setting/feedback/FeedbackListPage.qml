import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Setting

// The history of reports sent: with the filter 3 only bug reports, without it (0) all others,
// in the server's order. A row shows the description, its state and an arrow; the arrow expands
// it to the reward (the token named "QRX2" when the record names none), the update date, the
// node id, e-mail and contact, and the pictures. Values of the wrong type show as empty.
Item {
    id: history
    objectName: "FeedbackListPage"
    property var bugList: []
    property int feedbackType: 0
    // Rows expanded, by the record's position in bugList (records carry no stable key).
    property var expanded: ({})

    readonly property var rows: {
        const kept = []
        // A list read from C++ arrives as a sequence, not a JavaScript array: take anything
        // indexable with a length.
        const list = (bugList !== null && typeof bugList === "object" && typeof bugList.length === "number")
                   ? bugList : []
        for (let i = 0; i < list.length; ++i) {
            const r = list[i]
            if (r === null || typeof r !== "object")
                continue
            if ((r.feedback_type === 3) === (feedbackType === 3))
                kept.push({ record: r, key: i })
        }
        return kept
    }

    function text(value) { return typeof value === "string" ? value : "" }
    function shown(value) { return (typeof value === "string" || typeof value === "number") ? String(value) : "" }
    function picsOf(value) {
        if (typeof value !== "string")
            return []
        try {
            const list = JSON.parse(value)
            return Array.isArray(list) ? list.filter(u => typeof u === "string") : []
        } catch (e) {
            return []
        }
    }
    function toggle(key) {
        const next = Object.assign({}, expanded)
        next[key] = !next[key]
        expanded = next
    }

    Text {
        objectName: "feedbackNoHistory"
        anchors.centerIn: parent
        visible: history.rows.length === 0
        text: qsTr("nothistory")
        color: BaseStyleMixin.textSecondary
        font.pixelSize: BaseStyleMixin.fontBody
    }

    ListView {
        id: list
        objectName: "feedbackHistoryList"
        anchors.fill: parent
        clip: true
        spacing: 10
        model: history.rows
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            readonly property var record: modelData.record
            readonly property bool open: history.expanded[modelData.key] === true // qmllint disable
            objectName: "feedbackRecord" + index
            width: ListView.view.width
            height: body.implicitHeight + 24
            radius: BaseStyleMixin.cardRadius
            color: BaseStyleMixin.panel

            ColumnLayout {
                id: body
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "feedbackDescription" + row.index
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        text: history.text(row.record.description) // qmllint disable
                        color: BaseStyleMixin.textPrimary
                        font.pixelSize: BaseStyleMixin.fontBody
                    }
                    Text {
                        objectName: "feedbackState" + row.index
                        text: row.record.state === 1 ? qsTr("pending") : qsTr("processed")
                        color: row.record.state === 1 ? BaseStyleMixin.accent : BaseStyleMixin.textSecondary
                        font.pixelSize: BaseStyleMixin.fontSmall
                    }
                    Text {
                        objectName: "feedbackArrow" + row.index
                        text: "⌄"
                        rotation: row.open ? 180 : 0
                        color: BaseStyleMixin.textSecondary
                        font.pixelSize: BaseStyleMixin.fontHeading
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            onClicked: history.toggle(row.modelData.key) // qmllint disable
                        }
                    }
                }
                RowLayout {
                    objectName: "feedbackOutcome" + row.index
                    visible: row.open
                    Layout.fillWidth: true
                    spacing: 12
                    Text {
                        text: row.record.state === 1 ? qsTr("pending") : qsTr("processed")
                        color: BaseStyleMixin.textBody
                        font.pixelSize: BaseStyleMixin.fontSmall
                    }
                    Text {
                        objectName: "feedbackReward" + row.index
                        visible: row.record.state === 2
                        text: qsTr("reward") + "：" + (history.text(row.record.reward_type) === "" // qmllint disable
                              ? "QRX2" : history.text(row.record.reward_type)) + "  +" + history.shown(row.record.reward)
                        color: BaseStyleMixin.accent
                        font.pixelSize: BaseStyleMixin.fontSmall
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "feedbackUpdated" + row.index
                        text: qsTr("updateTime") + "：" + KitFormat.toDate(history.text(row.record.updated_at)) // qmllint disable
                        color: BaseStyleMixin.textSecondary
                        font.pixelSize: BaseStyleMixin.fontSmall
                    }
                }
                Rectangle {
                    objectName: "feedbackDetails" + row.index
                    visible: row.open
                    Layout.fillWidth: true
                    Layout.preferredHeight: details.implicitHeight + 16
                    radius: BaseStyleMixin.smallRadius
                    color: BaseStyleMixin.chip
                    ColumnLayout {
                        id: details
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 4
                        Repeater {
                            model: [["nodeIdf", "node_id"], ["email", "email"], ["telegram", "telegram_id"]]
                            delegate: Text {
                                required property var modelData
                                text: qsTr(modelData[0]) + ":" + history.text(row.record[modelData[1]]) // qmllint disable
                                color: BaseStyleMixin.textBody
                                font.pixelSize: BaseStyleMixin.fontSmall
                            }
                        }
                    }
                }
                GridLayout {
                    objectName: "feedbackPics" + row.index
                    visible: row.open
                    columns: 8
                    columnSpacing: 8
                    rowSpacing: 8
                    Repeater {
                        model: row.open ? history.picsOf(row.record.pics) : [] // qmllint disable
                        delegate: Image {
                            required property string modelData
                            Layout.preferredWidth: 56
                            Layout.preferredHeight: 56
                            sourceSize.width: 112
                            sourceSize.height: 112
                            source: modelData
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                    }
                }
            }
        }
    }
}
