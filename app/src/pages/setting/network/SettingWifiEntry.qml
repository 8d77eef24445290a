import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Setting

// One limit entry of the network pane: its caption above a box with the number (right-aligned,
// digits only, leading zeros dropped as they are typed) and its unit. The text lives in the
// pane's state; each edit goes through the logic, which keeps the digits and schedules the
// entry's check.
ColumnLayout {
    id: entry

    property PageSettingWifiLogic logic: null
    property int which: 0
    property string caption: ""
    property string unit: ""
    property string value: ""

    spacing: 8

    onValueChanged: if (field.text !== value) field.text = value

    Text {
        text: entry.caption
        color: BaseStyleMixin.textBody
        font.pixelSize: BaseStyleMixin.fontBody
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 44
        radius: BaseStyleMixin.itemRadius
        color: BaseStyleMixin.panel
        border.width: 1
        border.color: field.activeFocus ? BaseStyleMixin.accent : BaseStyleMixin.cardBorder

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 10

            TextField {
                id: field
                objectName: "wifiEntry" + entry.which
                Layout.fillWidth: true
                horizontalAlignment: TextInput.AlignRight
                placeholderText: ""
                inputMethodHints: Qt.ImhDigitsOnly
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontBodyLarge
                selectByMouse: true
                background: Item {}
                Component.onCompleted: text = entry.value
                onActiveFocusChanged: if (activeFocus && entry.logic) entry.logic.focusEntry(entry.which)
                onTextEdited: {
                    if (!entry.logic)
                        return
                    const kept = entry.logic.editEntry(entry.which, text)
                    if (kept !== text)
                        text = kept
                }
            }
            Text {
                text: entry.unit
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontBody
            }
        }
    }
}
