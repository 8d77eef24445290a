import QtQuick
import Halvo.Kit
import Halvo.Home

// The latency of the configured access point: "85ms" in its latency colour inside a rounded
// outline of the same colour, at the left of its row; nothing (and nothing to tap) until the
// configured access point was found in a measurement. A tap opens the access-point dialog. With
// `showNotice` the row keeps its right end for the notice bell (`noticeSlot`).
Item {
    id: view
    objectName: "LatencyView"

    property bool showNotice: true
    // The home page's pill makes the shared provider; the dialog's pill only finds it.
    property bool makesProvider: true
    property alias noticeSlot: bell.data
    readonly property var provider: viewState.provider
    readonly property var timeMap: view.provider ? view.provider.currentTimeMap : ({})
    readonly property bool shown: view.timeMap.time !== undefined

    implicitHeight: 32

    LatencyViewState {
        id: viewState
        makesProvider: view.makesProvider
    }

    Rectangle {
        id: pill
        objectName: "latencyPill"
        visible: view.shown
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        height: 28
        width: label.implicitWidth + 28
        radius: height / 2
        color: BaseStyleMixin.transparent
        border.width: 1
        border.color: view.shown ? view.timeMap.color : BaseStyleMixin.transparent

        Text {
            id: label
            objectName: "latencyText"
            anchors.centerIn: parent
            text: view.shown ? view.timeMap.time + "ms" : ""
            color: view.shown ? view.timeMap.color : BaseStyleMixin.transparent
            font.family: BaseStyleMixin.fontFamily
            font.pixelSize: BaseStyleMixin.fontSmall
            font.weight: BaseStyleMixin.weightSemibold
        }

        MouseArea {
            objectName: "latencyTap"
            anchors.fill: parent
            enabled: view.shown
            cursorShape: Qt.PointingHandCursor
            onClicked: viewState.open(pill)
        }
    }

    Item {
        id: bell
        objectName: "noticeSlot"
        visible: view.showNotice
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: parent.height

        NoticeBell {
            anchors.centerIn: parent
        }
    }
}
