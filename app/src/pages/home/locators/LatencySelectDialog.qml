import QtQuick
import Halvo.Kit
import Halvo.Home

// The access-point dialog (shown by the kit's overlay): a dimmed window that a tap outside does
// not close, the pill again over the home page's pill, and below it the list on a dark panel.
FocusScope {
    id: dialog
    objectName: "LatencySelectDialog"

    property int dialogId: 0
    property var props: ({})

    anchors.fill: parent
    focus: true

    Rectangle {
        anchors.fill: parent
        color: BaseStyleMixin.black
        opacity: 0.6
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    LatencyView {
        id: pill
        x: dialog.props.pillX !== undefined ? dialog.props.pillX : 24
        y: dialog.props.pillY !== undefined ? dialog.props.pillY : 18
        width: dialog.props.pillWidth !== undefined ? dialog.props.pillWidth : 360
        height: 32
        showNotice: false
        makesProvider: false
    }

    Rectangle {
        id: panel
        objectName: "locatorsPanel"
        x: Math.max(12, Math.min(pill.x, dialog.width - width - 12))
        y: pill.y + pill.height + 8
        width: 440
        height: Math.min(460, dialog.height - y - 16)
        radius: BaseStyleMixin.cardRadius
        color: BaseStyleMixin.dialog
        border.width: 1
        border.color: BaseStyleMixin.cardBorder

        LocatorsListPage {
            anchors.fill: parent
            anchors.margins: 20
        }
    }

    Keys.onEscapePressed: DialogHost.close(dialog.dialogId)
}
