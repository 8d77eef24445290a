import QtQuick
import Halvo.Kit

// The tip toast at the top right: a card in the colour of its kind with a bold title and a
// description. It ends by itself after its time; a tap or a sideways swipe dismisses it sooner.
Item {
    id: view
    objectName: "TipToastView"

    anchors.fill: parent

    Rectangle {
        id: card
        objectName: "tipCard"

        readonly property real restX: view.width - width - 20

        visible: DialogTipHelper.showing || fade.running
        width: 340
        height: column.implicitHeight + 28
        y: 20
        x: restX
        radius: BaseStyleMixin.itemRadius
        color: DialogTipHelper.color
        opacity: DialogTipHelper.showing ? 1 : 0
        Behavior on opacity { NumberAnimation { id: fade; duration: 200 } }

        Column {
            id: column
            x: 16
            y: 14
            width: card.width - 32
            spacing: 4
            Text {
                width: parent.width
                text: DialogTipHelper.title
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontTitle
                font.weight: BaseStyleMixin.weightBold
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                text: DialogTipHelper.msg
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontSmall
                wrapMode: Text.Wrap
            }
        }

        TapHandler {
            onTapped: DialogTipHelper.tapped()
        }
        DragHandler {
            id: drag
            yAxis.enabled: false
            onActiveChanged: {
                if (active)
                    return
                if (Math.abs(card.x - card.restX) > card.width / 3)
                    DialogTipHelper.dismissed()
                card.x = Qt.binding(() => card.restX)
            }
        }
    }
}
