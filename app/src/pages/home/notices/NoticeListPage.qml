import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit
import Halvo.Home

// The notice list (shown by the kit's overlay): a dark panel with the title and a close icon,
// then the history, newest as the server orders it, or a line saying there is none.
FocusScope {
    id: dialog
    objectName: "NoticeListPage"

    property int dialogId: 0
    property var props: ({})
    readonly property alias listState: listState

    anchors.fill: parent
    focus: true

    NoticeListState {
        id: listState
    }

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

    Rectangle {
        anchors.centerIn: parent
        width: 560
        height: 460
        radius: BaseStyleMixin.cardRadius
        color: BaseStyleMixin.dialog

        Text {
            id: title
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 24
            text: qsTr("noticeList")
            color: BaseStyleMixin.white
            font.family: BaseStyleMixin.fontFamily
            font.pixelSize: BaseStyleMixin.fontTitle
            font.weight: BaseStyleMixin.weightSemibold
        }

        CloseIcon {
            objectName: "noticeListClose"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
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
            anchors.margins: 24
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
