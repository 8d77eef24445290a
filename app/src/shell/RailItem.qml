import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit
import Halvo.Services
import Halvo.Home
import Halvo.Shell

// One button of the navigation rail: its picture (the selected one while it is the current
// page), a tooltip with its name, and an optional red badge.
AbstractButton {
    id: item

    property int pageIndex: -1
    property bool selected: false
    property bool badge: false
    property string picture: ""         // "nav_home" → nav_home.png / nav_home_sel.png
    property string tooltip: ""
    property string fallbackText: ""

    implicitWidth: 56
    implicitHeight: 48
    hoverEnabled: true
    padding: 0

    background: Rectangle {
        radius: BaseStyleMixin.itemRadius
        color: item.selected ? BaseStyleMixin.accentSoft
             : item.hovered ? BaseStyleMixin.hoverFill : BaseStyleMixin.transparent
        border.width: item.selected ? 1 : 0
        border.color: BaseStyleMixin.accentLine
    }

    contentItem: CustomTooltip {
        text: item.tooltip
        direction: "right"
        offset: 14

        Item {
            width: item.width
            height: item.height

            HomeImage {
                anchors.centerIn: parent
                width: 26
                height: 26
                name: item.picture.length === 0 ? ""
                      : item.picture + (item.selected ? "_sel.png" : ".png")
                fallbackText: item.fallbackText
                fallbackColor: item.selected ? BaseStyleMixin.accent : BaseStyleMixin.textSecondary

                Rectangle {
                    objectName: "badge"
                    visible: item.badge
                    width: 8
                    height: 8
                    radius: width / 2
                    color: BaseStyleMixin.danger
                    anchors.left: parent.right
                    anchors.leftMargin: -4
                    anchors.bottom: parent.top
                    anchors.bottomMargin: -4
                }
            }
        }
    }
}
