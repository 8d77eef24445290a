import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit

// One entry of the settings menu: an icon and a title; the selected one on a lighter ground
// with a white icon and title, the others grey.
AbstractButton {
    id: entry

    property string title: ""
    property string iconPath: ""
    property bool selected: false

    implicitHeight: 48
    hoverEnabled: true

    background: Rectangle {
        radius: BaseStyleMixin.itemRadius
        color: entry.selected ? BaseStyleMixin.chip : entry.hovered ? BaseStyleMixin.hoverFill
                                                                    : BaseStyleMixin.transparent
    }
    contentItem: Row {
        leftPadding: 12
        spacing: 12

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            source: KitFormat.assetUrl(entry.iconPath)
            sourceSize.width: 44
            sourceSize.height: 44
            opacity: entry.selected ? 1.0 : 0.55
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: entry.width - 12 - 22 - 12 - 8
            text: entry.title
            color: entry.selected ? BaseStyleMixin.textPrimary : BaseStyleMixin.textSecondary
            font.pixelSize: BaseStyleMixin.fontBody
            font.weight: entry.selected ? BaseStyleMixin.weightMedium : BaseStyleMixin.weightRegular
            elide: Text.ElideRight
        }
    }
}
