import QtQuick
import Halvo.Kit

// One modal dialog or sheet of the overlay: a dimmed layer that swallows every click (a tap
// outside does not close it) and a dark card, centred (dialog) or rising from the bottom (sheet).
// The concrete views fill `content` and report presses with `act`.
FocusScope {
    id: modal

    property int dialogId: 0
    property var props: ({})
    property bool sheet: false
    property real cardWidth: 440
    property real cardHeight: 0 // 0: as high as the content needs
    property color cardColor: BaseStyleMixin.card
    property real cardRadius: 20
    property real dim: 0.6
    property real contentPadding: 24
    default property alias content: body.data

    function act(action) {
        DialogHost.act(dialogId, action)
    }

    anchors.fill: parent
    focus: true

    Rectangle {
        id: scrim
        anchors.fill: parent
        color: BaseStyleMixin.black
        opacity: 0
        Component.onCompleted: opacity = modal.dim
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: card
        width: modal.cardWidth
        // A sheet's rounded bottom lies below the window: its height counts it, so that the
        // content keeps its full padding at the bottom edge.
        height: modal.cardHeight > 0 ? modal.cardHeight
                : body.childrenRect.height + modal.contentPadding * 2 + (modal.sheet ? radius : 0)
        anchors.horizontalCenter: parent.horizontalCenter
        y: modal.sheet ? parent.height - height + (modal.sheet ? radius : 0) : (parent.height - height) / 2
        radius: modal.cardRadius
        color: modal.cardColor
        border.color: BaseStyleMixin.cardBorder
        border.width: 1
        opacity: 0
        transform: Translate { id: shift; y: modal.sheet ? 40 : 12 }

        Component.onCompleted: {
            opacity = 1
            shift.y = 0
        }
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Item {
            id: body
            x: modal.contentPadding
            y: modal.contentPadding
            width: parent.width - modal.contentPadding * 2
            height: childrenRect.height
        }
    }

    // The transform's own animation (Behavior cannot sit on a Translate inside `transform`).
    NumberAnimation {
        target: shift
        property: "y"
        to: 0
        duration: 220
        easing.type: Easing.OutCubic
        running: true
    }
}
