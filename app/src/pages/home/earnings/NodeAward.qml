import QtQuick

// Stand-in for the award line (replaced by the earnings views).
Item {
    property var minerInfo: null
    implicitWidth: 200
    implicitHeight: 32
}
