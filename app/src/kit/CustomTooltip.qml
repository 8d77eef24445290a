import QtQuick
import Halvo.Kit
import QtQuick.Controls.Basic
import QtQuick.Shapes

// `content` with a hover tooltip: white text on a dark rounded card with a tail pointing at the
// content, on the preferred side (`direction`: "top", "bottom", "left", "right") at `offset`,
// kept 8 away from the window's edges.
Item {
    id: host

    property string text: ""
    property real tipWidth: 0 // 0: as wide as the text needs
    property string direction: "top"
    property real offset: 8
    default property alias content: slot.data

    implicitWidth: slot.childrenRect.width
    implicitHeight: slot.childrenRect.height

    Item {
        id: slot
        anchors.fill: parent
    }

    HoverHandler {
        id: hover
    }

    Popup {
        id: tip

        readonly property real tail: 10
        readonly property real tailBase: 32
        readonly property bool vertical: host.direction === "top" || host.direction === "bottom"

        visible: hover.hovered && host.text.length > 0
        closePolicy: Popup.NoAutoClose
        margins: 8
        padding: 0
        modal: false
        focus: false

        width: body.width + (vertical ? 0 : tail)
        height: body.height + (vertical ? tail : 0)
        x: host.direction === "left" ? -width - host.offset
           : host.direction === "right" ? host.width + host.offset
           : (host.width - width) / 2
        y: host.direction === "top" ? -height - host.offset
           : host.direction === "bottom" ? host.height + host.offset
           : (host.height - height) / 2

        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.InOutQuad } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 75; easing.type: Easing.InOutQuad } }

        background: Item {}
        // The card and its tail are the popup's content children (not a deferred
        // contentItem), so that the popup's size can follow the card by its id.
        Item {
            anchors.fill: parent
            Rectangle {
                id: body
                x: host.direction === "right" ? tip.tail : 0
                y: host.direction === "bottom" ? tip.tail : 0
                width: host.tipWidth > 0 ? host.tipWidth : Math.min(label.implicitWidth + 25, 320)
                height: label.implicitHeight + 20
                radius: BaseStyleMixin.tooltipRadius
                color: BaseStyleMixin.tooltip

                Text {
                    id: label
                    x: 15
                    y: 10
                    width: body.width - 25
                    text: host.text
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontCaption
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
            }
            // The tail is made afresh each time the tip shows and dropped when it hides. The
            // popup takes its card out of the window when it closes and puts it back when it
            // opens again. With the software scene graph of Qt 6.4 a Shape that comes back
            // gets a new drawing node, which can sit at the very address of the node it lost;
            // the Shape then takes it for the old one, never fills in its list of paths and
            // writes through the empty list (a crash). A Shape that has only ever had one node
            // is safe. (Qt 6.4's linter does not see this file's ids inside the Loader's
            // component; binding the component to this file keeps the Loader inside the popup
            // from making it, so the reads are marked.)
            // qmllint disable unqualified
            Loader {
                anchors.fill: parent
                active: tip.visible
                sourceComponent: Shape {
                    objectName: "tooltipTail"
                    anchors.fill: parent
                    ShapePath {
                        strokeWidth: 0
                        strokeColor: BaseStyleMixin.transparent
                        fillColor: BaseStyleMixin.tooltip
                        readonly property real cx: tip.width / 2
                        readonly property real cy: tip.height / 2
                        startX: tip.vertical ? cx - tip.tailBase / 2 : (host.direction === "left" ? body.width : tip.tail)
                        startY: tip.vertical ? (host.direction === "top" ? body.height : tip.tail) : cy - tip.tailBase / 2
                        PathLine {
                            x: tip.vertical ? tip.width / 2 : (host.direction === "left" ? tip.width : 0)
                            y: tip.vertical ? (host.direction === "top" ? tip.height : 0) : tip.height / 2
                        }
                        PathLine {
                            x: tip.vertical ? tip.width / 2 + tip.tailBase / 2 : (host.direction === "left" ? body.width : tip.tail)
                            y: tip.vertical ? (host.direction === "top" ? body.height : tip.tail) : tip.height / 2 + tip.tailBase / 2
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }
    }
}
