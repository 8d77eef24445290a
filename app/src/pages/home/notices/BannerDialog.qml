import QtQuick
import Halvo.Kit
import Halvo.Home

// The banner dialog (shown by the kit's overlay): the carousel, a close icon at its top right and
// the "Not displayed" box below. Closing reports the box's state to the helper, which stores it.
FocusScope {
    id: dialog
    objectName: "BannerDialog"

    property int dialogId: 0
    property var props: ({})
    property bool dontShow: props.dontShow === true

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

    Column {
        anchors.centerIn: parent
        spacing: 16

        Item {
            width: 640
            height: 320

            CustomViewBanner {
                anchors.fill: parent
                banners: AdsController.banners
            }

            CloseIcon {
                objectName: "bannerClose"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                onClicked: DialogHost.act(dialog.dialogId, dialog.dontShow ? "close:true" : "close:false")
            }
        }

        Row {
            objectName: "bannerDontShow"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            Rectangle {
                objectName: "bannerTick"
                width: 18
                height: 18
                radius: 4
                color: dialog.dontShow ? BaseStyleMixin.accent : BaseStyleMixin.transparent
                border.width: 1
                border.color: dialog.dontShow ? BaseStyleMixin.accent : BaseStyleMixin.white60
                Text {
                    anchors.centerIn: parent
                    visible: dialog.dontShow
                    text: "✓"
                    color: BaseStyleMixin.black
                    font.pixelSize: 13
                }
            }
            Text {
                text: qsTr("t24TimeNotShow")
                color: BaseStyleMixin.white
                font.family: BaseStyleMixin.fontFamily
                font.pixelSize: BaseStyleMixin.fontBody
                anchors.verticalCenter: parent.verticalCenter
            }
            TapHandler { onTapped: dialog.dontShow = !dialog.dontShow }
        }
    }
}
