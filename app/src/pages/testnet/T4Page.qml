import QtQuick
import QtQuick.Layouts
import Halvo.Kit
import Halvo.Testnet

// The fourth-testnet page: one column in a dark panel, a large round picture at its top, and
// one of four views: the introduction with "Check", the check in progress, the region eligible,
// the region not eligible (with the waitlist). The verdict views show the device's IP and
// location in the interface language.
Rectangle {
    id: page
    objectName: "T4Page"

    readonly property alias pageState: t4State

    radius: BaseStyleMixin.largeCardRadius
    color: BaseStyleMixin.card
    border.width: 1
    border.color: BaseStyleMixin.cardBorder

    StateT4Page {
        id: t4State
        objectName: "stateT4Page"
    }

    Loader {
        id: view
        objectName: "t4View"
        anchors.fill: parent
        anchors.margins: 24
        sourceComponent: {
            switch (t4State.shownView) {
            case StateT4Page.Checking: return checkingView
            case StateT4Page.Eligible: return eligibleView
            case StateT4Page.NotEligible: return notEligibleView
            default: return introView
            }
        }
    }

    component RoundPicture: Rectangle {
        property string picture: ""
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 132
        Layout.preferredHeight: 132
        radius: width / 2
        color: BaseStyleMixin.panel
        border.width: 1
        border.color: BaseStyleMixin.accentLine
        Image {
            anchors.centerIn: parent
            width: 96
            height: 96
            source: KitFormat.assetUrl("images/" + parent.picture)
            sourceSize.width: 192
            sourceSize.height: 192
            fillMode: Image.PreserveAspectFit
        }
    }

    // Texts and the place box are at most 620 wide, and keep 24 free on each side of the view.
    component Line: Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: parent ? Math.min(parent.width - 48, 620) : 620
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: BaseStyleMixin.textBody
        font.pixelSize: BaseStyleMixin.fontBody
    }

    // The device's IP and location, with the VPN note in the eligible view.
    component PlaceBox: Rectangle {
        id: placeBox
        property bool vpnNote: false
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: parent ? Math.min(parent.width - 48, 620) : 620
        Layout.preferredHeight: placeRows.implicitHeight + 28
        radius: BaseStyleMixin.cardRadius
        color: BaseStyleMixin.panel
        ColumnLayout {
            id: placeRows
            anchors.fill: parent
            anchors.margins: 14
            spacing: 6
            Text {
                objectName: "t4Ip"
                Layout.fillWidth: true
                text: qsTr("t4TagDes10") + " " + t4State.ip // qmllint disable unqualified
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontBody
                elide: Text.ElideRight
            }
            Text {
                objectName: "t4Location"
                Layout.fillWidth: true
                text: qsTr("t4TagDes11") + " " + t4State.location // qmllint disable unqualified
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontBody
                wrapMode: Text.Wrap
            }
            Text {
                visible: placeBox.vpnNote
                Layout.fillWidth: true
                text: qsTr("t4TagDes20")
                color: BaseStyleMixin.textSecondary
                font.pixelSize: BaseStyleMixin.fontSmall
                wrapMode: Text.Wrap
            }
        }
    }

    Component {
        id: introView
        ColumnLayout {
            objectName: "t4Intro"
            spacing: 12
            Item { Layout.fillHeight: true }
            RoundPicture { picture: "t4_tag_logo.png" }
            Line {
                Layout.topMargin: 8
                text: qsTr("t4Tag")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeadingLarge
                font.weight: BaseStyleMixin.weightSemibold
            }
            Line {
                text: qsTr("t4TagDes")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontTitle
                font.weight: BaseStyleMixin.weightBold
            }
            Line { text: qsTr("t4TagDes3"); color: BaseStyleMixin.textSecondary }
            Line {
                Layout.topMargin: 10
                text: qsTr("t4TagDes19")
                color: BaseStyleMixin.yellow
                font.pixelSize: BaseStyleMixin.fontNote
            }
            ConfirmButton {
                id: checkButton
                objectName: "t4Check"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.preferredWidth: 220
                readonly property bool ready: t4State.dataReady || t4State.checkFailed // qmllint disable unqualified
                text: qsTr("t4TagDes2")
                opacity: ready ? 1.0 : 0.45
                onClicked: t4State.check() // qmllint disable unqualified
                LoadingRing {
                    objectName: "t4Spinner"
                    visible: t4State.waiting // qmllint disable unqualified
                    width: 16
                    height: 16
                    lineWidth: 2
                    color: BaseStyleMixin.black
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    anchors.rightMargin: 22
                }
            }
            Line {
                objectName: "t4CheckFailed"
                visible: t4State.checkFailed // qmllint disable unqualified
                text: qsTr("t4CheckFailed")
                color: BaseStyleMixin.errorText
                font.pixelSize: BaseStyleMixin.fontSmall
            }
            TextLink {
                objectName: "t4LearnMore"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("t4TagDes4") + "  ›"
                color: BaseStyleMixin.accent
                onClicked: t4State.openGuide() // qmllint disable unqualified
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: checkingView
        ColumnLayout {
            objectName: "t4Checking"
            spacing: 14
            Item { Layout.fillHeight: true }
            RoundPicture { picture: "ic_t4_location.png" }
            Line {
                Layout.topMargin: 8
                text: qsTr("t4TagDes5")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeading
                font.weight: BaseStyleMixin.weightSemibold
            }
            Line { text: qsTr("t4TagDes6"); color: BaseStyleMixin.textSecondary }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                Layout.preferredWidth: 300
                Layout.preferredHeight: 5
                radius: 2.5
                color: BaseStyleMixin.panel
                SlidingBox { anchors.fill: parent }
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: eligibleView
        ColumnLayout {
            objectName: "t4Eligible"
            spacing: 12
            Item { Layout.fillHeight: true }
            RoundPicture { picture: "ic_ves_ok.png" }
            Line {
                Layout.topMargin: 6
                text: qsTr("t4TagDes7")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeadingLarge
                font.weight: BaseStyleMixin.weightSemibold
            }
            Line { text: qsTr("t4TagDes12"); color: BaseStyleMixin.textPrimary; font.pixelSize: BaseStyleMixin.fontTitle }
            PlaceBox { vpnNote: true }
            Line { Layout.topMargin: 4; text: qsTr("t4TagDes8") }
            Line { text: qsTr("t4TagDes9"); color: BaseStyleMixin.accent }
            ConfirmButton {
                objectName: "t4StartNow"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                Layout.preferredWidth: 220
                text: qsTr("t4TagDes13")
                onClicked: t4State.openGuide() // qmllint disable unqualified
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: notEligibleView
        ColumnLayout {
            objectName: "t4NotEligible"
            spacing: 10
            Item { Layout.fillHeight: true }
            RoundPicture { picture: "ic_t4_error.png" }
            Line {
                Layout.topMargin: 6
                text: qsTr("t4TagDes14")
                color: BaseStyleMixin.textPrimary
                font.pixelSize: BaseStyleMixin.fontHeadingLarge
                font.weight: BaseStyleMixin.weightSemibold
            }
            Line { text: qsTr("t4TagDes15"); color: BaseStyleMixin.textPrimary; font.pixelSize: BaseStyleMixin.fontTitle }
            PlaceBox {}
            Line { text: qsTr("t4TagDes22"); color: BaseStyleMixin.textSecondary }
            Line {
                objectName: "t4Options"
                textFormat: Text.StyledText
                lineHeight: 1.25
                font.pixelSize: BaseStyleMixin.fontNote
                readonly property color green: BaseStyleMixin.accent
                text: qsTr("t4TagDes28") + "<br>▸" + "<font color=\"" + green + "\">" + qsTr("t4TagDes23")
                      + "</font>" + qsTr("t4TagDes24") + qsTr("t4TagDes25") + "<br>" + qsTr("t4TagDes26")
                      + "<font color=\"" + green + "\">" + qsTr("t4TagDes27") + "</font>"
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                spacing: 16
                ConfirmButton {
                    objectName: "t4Waitlist"
                    Layout.preferredWidth: 220
                    text: qsTr("t4TagDes17")
                    onClicked: t4State.openWaitlist() // qmllint disable unqualified
                }
                ConfirmButton {
                    objectName: "t4Regions"
                    Layout.preferredWidth: 220
                    text: qsTr("t4TagDes18")
                    color: "transparent"
                    textColor: BaseStyleMixin.accent
                    background: Rectangle {
                        radius: BaseStyleMixin.pillRadius
                        color: "transparent"
                        border.width: 1
                        border.color: BaseStyleMixin.accent
                    }
                    onClicked: t4State.openGuide() // qmllint disable unqualified
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
