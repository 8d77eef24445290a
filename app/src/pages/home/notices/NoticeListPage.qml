import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit
import Halvo.Home

// The notice list (shown by the kit's overlay as a modal card): the title and a close icon,
// then the history, newest as the server orders it, or a line saying there is none.
KitModal {
    id: dialog
    objectName: "NoticeListPage"

    readonly property alias listState: listState

    cardWidth: 560
    cardHeight: 460
    cardColor: BaseStyleMixin.dialog

    NoticeListState {
        id: listState
    }

    Item {
        width: parent.width
        height: dialog.cardHeight - dialog.contentPadding * 2

        Text {
            id: title
            anchors.left: parent.left
            anchors.top: parent.top
            text: qsTr("noticeList")
            color: BaseStyleMixin.white
            font.family: BaseStyleMixin.fontFamily
            font.pixelSize: BaseStyleMixin.fontTitle
            font.weight: BaseStyleMixin.weightSemibold
        }

        CloseIcon {
            objectName: "noticeListClose"
            anchors.right: parent.right
            anchors.verticalCenter: title.verticalCenter
            onClicked: DialogHost.close(dialog.dialogId)
        }

        Text {
            objectName: "noticeListEmpty"
            anchors.centerIn: parent
            visible: listState.list.length === 0
            text: qsTr("nothistory")
            color: BaseStyleMixin.white60
            font.family: BaseStyleMixin.fontFamily
            font.pixelSize: BaseStyleMixin.fontBody
        }

        ListView {
            objectName: "noticeRows"
            anchors.top: title.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            model: listState.list
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: NotificationCard {
                required property var modelData
                width: ListView.view.width
                name: modelData.name
                createdAt: modelData.createdAt
                invalidTo: modelData.invalidTo
                expired: modelData.expired
                onClicked: AdsController.launch(modelData.redirectUrl, modelData.id)
            }
        }
    }
}
