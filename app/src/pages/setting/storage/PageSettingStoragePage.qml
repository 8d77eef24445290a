import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Services
import Halvo.Setting

// The storage pane: the contributed size with its range and "Save", the storage path with
// "Change", the used capacity with the release (or the countdown to the next one), and the
// migration records in place of all that while they are opened.
// The views inside the Components below read the pane by its id (Qt 6.4's linter does not follow
// ids into Components, and binding them to this file keeps the Loader from making them).
// qmllint disable unqualified
Item {
    id: page
    objectName: "PageSettingStoragePage"

    // The logic is found by its type: the singleton is the registered logic.
    readonly property PageSettingStorageLogic logic: PageSettingStorageLogic
    readonly property PageSettingStorageState pageState: logic.pageState
    readonly property bool loading: pageState ? pageState.isLoading : true
    readonly property bool history: pageState ? pageState.showHistory : false

    Component.onCompleted: {
        if (logic) {
            logic.setContext(page)
            logic.onReady()
        }
    }

    // An entry that keeps what the logic made of the member's typing (digits only, no leading
    // zero) and follows the logic's later changes.
    component GbEntry: TextField {
        id: entry
        property string stateText: ""
        signal edited(string text)
        height: 34
        color: BaseStyleMixin.textPrimary
        placeholderTextColor: BaseStyleMixin.textHint
        font.pixelSize: BaseStyleMixin.fontBody
        leftPadding: 12
        rightPadding: 12
        selectByMouse: true
        inputMethodHints: Qt.ImhDigitsOnly
        background: Rectangle {
            radius: BaseStyleMixin.chipRadius
            color: BaseStyleMixin.panel
            border.width: 1
            border.color: entry.activeFocus ? BaseStyleMixin.accentLine : BaseStyleMixin.cardBorder
        }
        onTextEdited: {
            edited(text)
            if (text !== stateText)
                text = stateText
        }
        onStateTextChanged: if (text !== stateText) text = stateText
        Component.onCompleted: text = stateText
    }

    component SectionLabel: Text {
        color: BaseStyleMixin.textSecondary
        font.pixelSize: BaseStyleMixin.fontSmall
        font.weight: BaseStyleMixin.weightMedium
    }

    component Group: Rectangle {
        default property alias content: inner.data
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 32
        radius: BaseStyleMixin.cardRadius
        color: BaseStyleMixin.panel
        border.width: 1
        border.color: BaseStyleMixin.cardBorder
        ColumnLayout {
            id: inner
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            TextLink {
                objectName: "historyBack"
                visible: page.history
                text: "←"
                fontSize: BaseStyleMixin.fontHeading
                color: BaseStyleMixin.textPrimary
                onClicked: if (page.logic) page.logic.openHistory(false)
            }
            Text {
                objectName: "storageTitle"
                Layout.fillWidth: true
                text: page.history ? qsTr("migrationRecords") : qsTr("storageSettings")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeading
                font.weight: BaseStyleMixin.weightSemibold
                elide: Text.ElideRight
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: BaseStyleMixin.dividerHeight
            color: BaseStyleMixin.divider
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: page.history ? historyView : settingsView
        }
    }

    Component {
        id: historyView
        PageHistoryPage {}
    }

    Component {
        id: settingsView

        Flickable {
            id: scroller
            contentHeight: settings.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: settings
                width: scroller.width
                spacing: 10

                SectionLabel { text: qsTr("spaceSettings") }
                Group {
                    objectName: "sizeGroup"
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("maximumStorageSpace")
                            color: BaseStyleMixin.textPrimary
                            font.pixelSize: BaseStyleMixin.fontBody
                            wrapMode: Text.WordWrap
                        }
                        GbEntry {
                            objectName: "sizeEntry"
                            visible: !page.loading
                            Layout.preferredWidth: 150
                            horizontalAlignment: TextInput.AlignRight
                            placeholderText: page.pageState ? page.pageState.sizeHint : ""
                            stateText: page.pageState ? page.pageState.sizeText : ""
                            onEdited: text => { if (page.logic) page.logic.editSize(text) }
                        }
                        Text {
                            visible: !page.loading
                            text: "GB"
                            color: BaseStyleMixin.textSecondary
                            font.pixelSize: BaseStyleMixin.fontBody
                        }
                        ConfirmButton {
                            objectName: "saveButton"
                            visible: !page.loading
                            implicitHeight: 34
                            text: qsTr("save")
                            onClicked: if (page.logic) page.logic.onChangeStorage()
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Text {
                            objectName: "availableSpace"
                            text: qsTr("remainingStorageSpace").replace("*", page.loading || !page.pageState ? "" : page.pageState.configuredGBText)
                            color: BaseStyleMixin.textHint
                            font.pixelSize: BaseStyleMixin.fontSmall
                        }
                        LoadingRing {
                            visible: page.loading
                            implicitWidth: 14
                            implicitHeight: 14
                            lineWidth: 2
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    SectionLabel { Layout.fillWidth: true; text: qsTr("dataMigration") }
                    TextLink {
                        objectName: "migrationRecordsLink"
                        visible: page.pageState ? page.pageState.historyList.length > 0 : false
                        text: qsTr("migrationRecords")
                        underlined: true
                        color: BaseStyleMixin.accent
                        onClicked: if (page.logic) page.logic.openHistory(true)
                    }
                }
                Group {
                    objectName: "pathGroup"
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Text {
                            text: qsTr("selectStoragePath")
                            color: BaseStyleMixin.textPrimary
                            font.pixelSize: BaseStyleMixin.fontBody
                        }
                        Text {
                            objectName: "currentPath"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignRight
                            text: page.pageState ? page.pageState.currentPath : ""
                            color: BaseStyleMixin.textSecondary
                            font.pixelSize: BaseStyleMixin.fontSmall
                            elide: Text.ElideMiddle
                        }
                        ConfirmButton {
                            objectName: "changeButton"
                            visible: !page.loading
                            implicitHeight: 34
                            text: qsTr("change")
                            onClicked: if (page.logic) page.logic.onChangePath()
                        }
                    }
                }

                SectionLabel { Layout.topMargin: 6; text: qsTr("storageSpaceRelease") }
                Group {
                    objectName: "releaseGroup"
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Text {
                            text: qsTr("halvoUsedCapacity").replace(/[:：]\s*\*\s*GB/, "")
                            color: BaseStyleMixin.textPrimary
                            font.pixelSize: BaseStyleMixin.fontBody
                        }
                        Text {
                            objectName: "usedCapacity"
                            visible: !page.loading
                            text: page.pageState ? page.pageState.usedGBText + " GB" : ""
                            color: BaseStyleMixin.accent
                            font.pixelSize: BaseStyleMixin.fontBody
                            font.weight: BaseStyleMixin.weightSemibold
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            visible: countdown.visible
                            text: qsTr("timeRemainingRelease")
                            color: BaseStyleMixin.textSecondary
                            font.pixelSize: BaseStyleMixin.fontSmall
                        }
                        CountdownTimer {
                            id: countdown
                            objectName: "releaseCountdown"
                            visible: page.pageState ? page.pageState.releaseCountdown.length === 3 : false
                            values: page.pageState ? page.pageState.releaseCountdown : []
                        }
                        ConfirmButton {
                            objectName: "releaseButton"
                            visible: !countdown.visible
                            implicitHeight: 34
                            text: page.pageState && page.pageState.releaseState !== 0 ? qsTr("spaceReleaseLoading") : qsTr("spaceRelease")
                            onClicked: if (page.logic) page.logic.onFreeUpSpace()
                        }
                    }
                }
            }
        }
    }

    // The free-up dialog: modal over the whole window, closed only by its own buttons.
    Popup {
        id: freeDialog
        objectName: "freeUpDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 440
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: page.pageState ? page.pageState.freeDialogOpen : false
        padding: 28
        T.Overlay.modal: Rectangle { color: BaseStyleMixin.scrim }
        background: Rectangle {
            radius: 20
            color: BaseStyleMixin.card
            border.width: 1
            border.color: BaseStyleMixin.cardBorder
        }

        contentItem: ColumnLayout {
            spacing: 14
            Image {
                Layout.alignment: Qt.AlignHCenter
                source: KitFormat.assetUrl("images/warning.svg")
                sourceSize.width: 56
                sourceSize.height: 56
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("freeingUpSpaceTip")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontBodyLarge
                font.weight: BaseStyleMixin.weightSemibold
            }
            Text {
                objectName: "freeUpUsed"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("halvoUsedCapacity").replace(" * ", page.pageState ? page.pageState.usedGBText : "")
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontSmall
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    Layout.fillWidth: true
                    text: qsTr("freeingUpSpace")
                    color: BaseStyleMixin.textPrimary
                    font.pixelSize: BaseStyleMixin.fontBody
                }
                GbEntry {
                    objectName: "releaseEntry"
                    Layout.preferredWidth: 150
                    horizontalAlignment: TextInput.AlignRight
                    stateText: page.pageState ? page.pageState.releaseText : ""
                    onEdited: text => { if (page.logic) page.logic.editRelease(text) }
                }
                Text {
                    text: "GB"
                    color: BaseStyleMixin.textSecondary
                    font.pixelSize: BaseStyleMixin.fontBody
                }
            }
            ConfirmButton {
                objectName: "requestFreeUp"
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: qsTr("requestFreeingUpSpace")
                onClicked: if (page.logic) page.logic.requestFreeUp()
            }
            TextLink {
                objectName: "freeUpCancel"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("cancelBtn")
                underlined: true
                onClicked: if (page.logic) page.logic.cancelFreeDialog()
            }
        }
    }
}
