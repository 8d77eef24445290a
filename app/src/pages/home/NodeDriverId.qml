import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// "ID: " and the node id with a "More" link to the node's page; shown only while the node id
// is known.
Item {
    id: row
    objectName: "NodeDriverId"

    property string nodeId: ""
    property string moreUrl: ""
    signal moreRequested(string url)

    visible: nodeId.length > 0
    implicitWidth: 300
    implicitHeight: 20

    Row {
        anchors.centerIn: parent
        spacing: 6

        Text {
            id: label
            objectName: "nodeIdText"
            width: Math.min(implicitWidth, row.width - more.width - 6)
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("nodeID") + row.nodeId
            elide: Text.ElideMiddle
            color: BaseStyleMixin.textSecondary
            font.pixelSize: BaseStyleMixin.fontSmall
        }

        TextLink {
            id: more
            objectName: "nodeIdMore"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("learnMore")
            color: BaseStyleMixin.accent
            fontSize: BaseStyleMixin.fontSmall
            underlined: true
            onClicked: row.moreRequested(row.moreUrl)
        }
    }
}
