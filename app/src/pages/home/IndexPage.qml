import QtQuick

// The home page. The navigation rail and the dashboard are built on this page.
Rectangle {
    color: "#0B0D0C"

    Text {
        anchors.centerIn: parent
        text: qsTr("appTitle")
        color: "#52FF38"
        font.pixelSize: 32
        font.weight: Font.DemiBold
    }
}
