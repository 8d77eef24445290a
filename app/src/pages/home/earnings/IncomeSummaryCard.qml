import QtQuick

// Stand-in for the reward summary card (replaced by the earnings views).
Rectangle {
    property var minerInfo: null
    implicitWidth: 720
    implicitHeight: 108
    radius: 16
    color: "#161A18"
}
