import QtQuick

// Stand-in for the 14-day reward chart (replaced by the earnings views).
Rectangle {
    property var minerInfo: null
    implicitWidth: 720
    implicitHeight: 360
    radius: 16
    color: "#161A18"
}
