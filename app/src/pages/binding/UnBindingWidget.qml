import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit
import Halvo.Binding

// The entry form: "01" asks for an identity code on the network's page, "02" takes it (at most
// 36 characters once the blanks around it are dropped) and connects the device to it.
Item {
    id: form
    objectName: "UnBindingWidget"

    required property StateBindingWidget pageState
    readonly property bool chinese: pageState.chinese
    readonly property real buttonFont: BaseStyleMixin.fontBody + (chinese ? 1 : 0)

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 20

        Rectangle {
            objectName: "requestCard"
            width: parent.width
            height: requestColumn.implicitHeight + 48
            radius: BaseStyleMixin.cardRadius
            color: BaseStyleMixin.panel

            Column {
                id: requestColumn
                anchors.fill: parent
                anchors.margins: 24
                spacing: 14
                Text {
                    text: qsTr("getPid")
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontHeading
                    font.weight: BaseStyleMixin.weightSemibold
                }
                Text {
                    width: parent.width
                    text: qsTr("pidDesc")
                    color: BaseStyleMixin.textBody
                    font.pixelSize: BaseStyleMixin.fontBody
                    lineHeight: 1.3
                    wrapMode: Text.Wrap
                }
                ConfirmButton {
                    objectName: "getTokenButton"
                    text: qsTr("getToken")
                    fontSize: form.buttonFont
                    onClicked: form.pageState.openGetToken()
                }
            }
        }

        Rectangle {
            objectName: "enterCard"
            width: parent.width
            height: enterColumn.implicitHeight + 48
            radius: BaseStyleMixin.cardRadius
            color: BaseStyleMixin.panel

            Column {
                id: enterColumn
                anchors.fill: parent
                anchors.margins: 24
                spacing: 14
                Text {
                    text: qsTr("inputPid")
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontHeading
                    font.weight: BaseStyleMixin.weightSemibold
                }
                TextField {
                    id: field
                    objectName: "codeField"
                    width: parent.width
                    height: 44
                    focus: true
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                    placeholderText: form.pageState.codeText === "" ? qsTr("unBindingHint") : ""
                    placeholderTextColor: BaseStyleMixin.textHint
                    leftPadding: 14
                    rightPadding: 14
                    selectByMouse: true
                    background: Rectangle {
                        radius: BaseStyleMixin.itemRadius
                        color: BaseStyleMixin.background
                        border.width: 1
                        border.color: field.activeFocus ? BaseStyleMixin.accent : BaseStyleMixin.cardBorder
                    }
                    // The field holds what the state keeps: blanks and line breaks around a pasted
                    // code are dropped first, then the text is cut to the length of a code.
                    onTextChanged: {
                        form.pageState.codeText = text
                        if (text !== form.pageState.codeText)
                            text = form.pageState.codeText
                    }
                    Component.onCompleted: forceActiveFocus()
                }
                ConfirmButton {
                    objectName: "connectButton"
                    text: qsTr("bindingToken")
                    fontSize: form.buttonFont
                    enabled: !form.pageState.busy
                    onClicked: form.pageState.bindAccount()
                }
            }
        }
    }
}
