import QtQuick
import Halvo.Kit
import Halvo.Home

// The banner dialog (shown by the kit's overlay as a modal card over a dimmed window): the
// carousel with a close icon at its top right, and the "Not displayed" box below the pictures.
// Closing reports the box's state to the helper, which stores it.
KitModal {
    id: dialog
    objectName: "BannerDialog"

    property bool dontShow: props.dontShow === true

    cardWidth: 640
    cardColor: BaseStyleMixin.dialog
    contentPadding: 16

    Column {
        width: parent.width
        spacing: 12

        Item {
            width: parent.width
            height: Math.round(width / 2)

            CustomViewBanner {
                anchors.fill: parent
                banners: AdsController.banners
            }

            // The close icon on the picture's top right corner, on a dark disc so it reads on
            // any picture.
            Rectangle {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                width: close.width + 4
                height: width
                radius: width / 2
                color: BaseStyleMixin.black
                opacity: 0.55
            }
            CloseIcon {
                id: close
                objectName: "bannerClose"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                onClicked: dialog.act(dialog.dontShow ? "close:true" : "close:false")
            }
        }

        Item {
            objectName: "bannerDontShow"
            width: parent.width
            height: 28

            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Rectangle {
                    objectName: "bannerTick"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    radius: 4
                    color: dialog.dontShow ? BaseStyleMixin.accent : BaseStyleMixin.transparent
                    border.width: 1
                    border.color: dialog.dontShow ? BaseStyleMixin.accent : BaseStyleMixin.white60
                    Text {
                        anchors.centerIn: parent
                        visible: dialog.dontShow
                        text: "✓"
                        color: BaseStyleMixin.black
                        font.pixelSize: 12
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("t24TimeNotShow")
                    color: BaseStyleMixin.textSecondary
                    font.family: BaseStyleMixin.fontFamily
                    font.pixelSize: BaseStyleMixin.fontNote
                }
            }
            TapHandler { onTapped: dialog.dontShow = !dialog.dontShow }
        }
    }
}
