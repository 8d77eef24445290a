import QtQuick
import QtQuick.Layouts
import Halvo.Kit

// The version and update view, 400 wide: the logo, the running version, one button (green
// "Update to the latest version V…" with a newer version, grey "It is already the latest
// version" without), the link to the download page with a newer version, and a close icon in
// the dialog forms. `fixedHeight` 0 makes it as high as its content; with a fixed height the
// content sits in the middle, moved by `contentOffset` (up when negative) where the owner places
// something under it. Presses are reported as `act("update" | "link" | "close")`; what they do
// is decided by its owner.
Item {
    id: view
    objectName: "UpdateAppWidget"

    property string versionName: ""
    property string newVersion: ""
    property bool hasNewVersion: false
    property bool showClose: false
    property int fixedHeight: 0
    property real contentOffset: 0

    signal act(string action)

    readonly property real contentHeight: column.implicitHeight + 2 * padding
    readonly property real padding: 40
    // The bottom of the content (its last line), in the view's own coordinates.
    readonly property real contentBottom: column.y + column.height

    implicitWidth: 400
    implicitHeight: fixedHeight > 0 ? fixedHeight : contentHeight

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        anchors.verticalCenterOffset: view.contentOffset
        width: 320
        spacing: 0

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            source: KitFormat.assetUrl("images/icon_logo_height.png")
            sourceSize.width: 192
            sourceSize.height: 192
            fillMode: Image.PreserveAspectFit
        }
        Text {
            objectName: "runningVersion"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            text: "V" + view.versionName
            color: BaseStyleMixin.textPrimary
            font.pixelSize: BaseStyleMixin.fontDisplay
            font.weight: BaseStyleMixin.weightSemibold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            text: qsTr("currentVersion")
            color: BaseStyleMixin.textSecondary
            font.pixelSize: BaseStyleMixin.fontBody
        }
        ConfirmButton {
            objectName: "updateButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 36
            Layout.preferredWidth: 300
            Layout.preferredHeight: 38
            fontSize: BaseStyleMixin.fontBody
            color: view.hasNewVersion ? BaseStyleMixin.accent : BaseStyleMixin.darkGrey
            textColor: view.hasNewVersion ? BaseStyleMixin.black : BaseStyleMixin.textSecondary
            hoverEnabled: view.hasNewVersion
            text: view.hasNewVersion ? qsTr("checkLatestVersion") + " V" + view.newVersion : qsTr("latestVersion")
            onClicked: if (view.hasNewVersion) view.act("update")
        }
        TextLink {
            objectName: "downloadPageLink"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            Layout.maximumWidth: 320
            visible: view.hasNewVersion
            color: BaseStyleMixin.accent
            underlined: true
            fontSize: BaseStyleMixin.fontNote
            text: qsTr("clickNewVersion")
            onClicked: view.act("link")
        }
    }

    CloseIcon {
        objectName: "closeIcon"
        visible: view.showClose
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        onClicked: view.act("close")
    }
}
