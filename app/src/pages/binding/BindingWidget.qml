import QtQuick
import Halvo.Kit
import Halvo.Binding

// The bound account: the identity code with "Bound Successfully", and the account's e-mail and
// wallet address. No controls: a binding cannot be undone here.
Item {
    id: bound
    objectName: "BindingWidget"

    required property StateBindingWidget pageState

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 14

        // The code's title ("Identity Code") is the page's heading just above; a second one here
        // would only repeat it.
        Rectangle {
            width: parent.width
            height: codeRow.implicitHeight + 32
            radius: BaseStyleMixin.cardRadius
            color: BaseStyleMixin.panel
            Row {
                id: codeRow
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 20
                spacing: 16
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: boundLabel.implicitWidth + 20
                    height: boundLabel.implicitHeight + 8
                    radius: BaseStyleMixin.pillRadius
                    color: BaseStyleMixin.accentFaint
                    Text {
                        id: boundLabel
                        objectName: "boundLabel"
                        anchors.centerIn: parent
                        text: qsTr("bound")
                        color: BaseStyleMixin.accent
                        font.pixelSize: BaseStyleMixin.fontSmall
                        font.weight: BaseStyleMixin.weightSemibold
                    }
                }
                Text {
                    objectName: "boundCode"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bound.pageState.code
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                    font.family: "monospace"
                }
            }
        }

        Item { width: 1; height: 10 }
        Text {
            text: qsTr("belongs")
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontHeading
            font.weight: BaseStyleMixin.weightSemibold
        }
        Rectangle {
            width: parent.width
            height: rows.implicitHeight + 40
            radius: BaseStyleMixin.cardRadius
            color: BaseStyleMixin.panel
            Column {
                id: rows
                anchors.fill: parent
                anchors.margins: 20
                spacing: 8
                Text { text: qsTr("email"); color: BaseStyleMixin.lightGrey; font.pixelSize: BaseStyleMixin.fontSmall }
                Text {
                    objectName: "boundAccount"
                    width: parent.width
                    text: bound.pageState.account
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                    wrapMode: Text.WrapAnywhere
                }
                Item { width: 1; height: 6 }
                Text { text: qsTr("walletAddress"); color: BaseStyleMixin.lightGrey; font.pixelSize: BaseStyleMixin.fontSmall }
                Text {
                    objectName: "boundWallet"
                    width: parent.width
                    text: bound.pageState.walletAddress
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                    wrapMode: Text.WrapAnywhere
                }
            }
        }
    }
}
