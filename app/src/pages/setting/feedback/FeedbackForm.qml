import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Setting

// What the two feedback forms share: the node id, the e-mail, the contact (common Chinese
// ideographs dropped as typed), the description, the picture grid (8 tiles to a row, a progress
// ring over a tile while it uploads, a remove button on each picture, the plus tile at the end;
// files can also be dropped on it, and Ctrl+V pastes an image) and Submit.
Item {
    id: form
    required property PageFeedbackLogic logic
    readonly property PageFeedbackState formState: logic ? logic.state as PageFeedbackState : null // qmllint disable
    signal submitted()

    Shortcut {
        sequences: [StandardKey.Paste] // qmllint disable
        onActivated: form.logic.pasteImage(form)
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: parent.width
            spacing: 10

            Text {
                objectName: "feedbackNodeId"
                text: qsTr("nodeIdf") + ":" + (form.formState ? form.formState.nodeId : "")
                color: BaseStyleMixin.textBody
                font.pixelSize: BaseStyleMixin.fontBody
            }
            Text {
                objectName: "feedbackEmail"
                text: qsTr("email") + ":" + (form.formState ? form.formState.userAddress : "")
                color: BaseStyleMixin.textBody
                font.pixelSize: BaseStyleMixin.fontBody
            }
            Text {
                text: qsTr("telegram")
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontBody
            }
            TextField {
                id: contact
                objectName: "feedbackTelegram"
                Layout.fillWidth: true
                placeholderText: qsTr("telegramDsc")
                placeholderTextColor: BaseStyleMixin.textSecondary
                color: BaseStyleMixin.textPrimary
                text: form.formState ? form.formState.telegram : ""
                background: Rectangle {
                    radius: BaseStyleMixin.smallRadius
                    color: BaseStyleMixin.panel
                    border.color: contact.activeFocus ? BaseStyleMixin.accent : BaseStyleMixin.cardBorder
                }
                onTextEdited: {
                    // Through the logic object: a type name reaches only its enums in QML.
                    const kept = form.logic.dropIdeographs(text)
                    if (kept !== text) {
                        const at = cursorPosition - (text.length - kept.length)
                        text = kept
                        cursorPosition = Math.max(0, at)
                    }
                    form.formState.telegram = kept
                }
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("yourQuestion")
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontBody
            }
            TextArea {
                objectName: "feedbackDescription"
                Layout.fillWidth: true
                Layout.minimumHeight: 3 * font.pixelSize * 1.6
                wrapMode: TextEdit.Wrap
                placeholderText: qsTr("questionDsc")
                placeholderTextColor: BaseStyleMixin.textSecondary
                color: BaseStyleMixin.textPrimary
                text: form.formState ? form.formState.description : ""
                onTextChanged: if (form.formState && text !== form.formState.description) form.formState.description = text
                background: Rectangle {
                    radius: BaseStyleMixin.smallRadius
                    color: BaseStyleMixin.panel
                    border.color: BaseStyleMixin.cardBorder
                }
            }

            GridLayout {
                id: grid
                objectName: "feedbackPictures"
                columns: 8
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    model: form.formState ? form.formState.pictures : []
                    delegate: Rectangle {
                        id: tile
                        required property var modelData
                        required property int index
                        objectName: "feedbackPicture" + index
                        Layout.preferredWidth: 64
                        Layout.preferredHeight: 64
                        radius: BaseStyleMixin.smallRadius
                        color: BaseStyleMixin.panel
                        border.color: drop.containsDrag ? BaseStyleMixin.accent : BaseStyleMixin.cardBorder
                        Text {
                            anchors.centerIn: parent
                            visible: tile.modelData.url === "" && tile.modelData.progress <= 0
                            text: "+"
                            color: BaseStyleMixin.textSecondary
                            font.pixelSize: BaseStyleMixin.fontHeadingLarge
                        }
                        Image {
                            id: picture
                            anchors.fill: parent
                            anchors.margins: 2
                            visible: tile.modelData.url !== ""
                            source: tile.modelData.url
                            sourceSize.width: 128
                            sourceSize.height: 128
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            running: picture.status === Image.Loading
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: picture.status === Image.Error
                            text: "!"
                            color: BaseStyleMixin.errorText
                        }
                        Canvas {
                            id: ring
                            objectName: "feedbackProgress" + tile.index
                            anchors.centerIn: parent
                            width: 40
                            height: 40
                            readonly property real value: Math.min(1, tile.modelData.progress)
                            visible: tile.modelData.progress > 0 && tile.modelData.progress < 1
                            onValueChanged: requestPaint()
                            onPaint: {
                                const ctx = getContext("2d")
                                ctx.reset()
                                ctx.lineWidth = 4
                                ctx.strokeStyle = BaseStyleMixin.accent
                                ctx.beginPath()
                                ctx.arc(width / 2, height / 2, width / 2 - 3, -Math.PI / 2,
                                        -Math.PI / 2 + 2 * Math.PI * ring.value)
                                ctx.stroke()
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: form.logic.pickImage(tile.index, form) // qmllint disable
                        }
                        DropArea {
                            id: drop
                            anchors.fill: parent
                            onDropped: function(event) { form.logic.dropFiles(tile.index, event.urls, form) }
                        }
                        Rectangle {
                            objectName: "feedbackRemove" + tile.index
                            visible: tile.modelData.url !== ""
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: -4
                            width: 18
                            height: 18
                            radius: 9
                            color: BaseStyleMixin.danger
                            Text {
                                anchors.centerIn: parent
                                text: "×"
                                color: BaseStyleMixin.white
                                font.pixelSize: BaseStyleMixin.fontSmall
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: form.logic.onRemovePicker(tile.index) // qmllint disable
                            }
                        }
                    }
                }
            }

            ConfirmButton {
                objectName: "feedbackSubmit"
                Layout.topMargin: 8
                Layout.preferredWidth: 180
                Layout.preferredHeight: 44
                text: qsTr("submit")
                onClicked: form.submitted()
            }
        }
    }
}
