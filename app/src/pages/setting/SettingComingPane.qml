import QtQuick
import Halvo.Kit

// A settings pane whose content is not in this version yet: its title and a calm line that
// says so, instead of an empty card.
Item {
    id: pane

    property string title: ""

    Text {
        id: heading
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 28
        text: pane.title
        color: BaseStyleMixin.textPrimary
        font.pixelSize: BaseStyleMixin.fontHeading
        font.weight: BaseStyleMixin.weightSemibold
    }
    Text {
        objectName: "comingLine"
        anchors.centerIn: parent
        width: parent.width * 0.6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("settingPaneComing")
        color: BaseStyleMixin.textSecondary
        font.pixelSize: BaseStyleMixin.fontBodyLarge
    }
}
