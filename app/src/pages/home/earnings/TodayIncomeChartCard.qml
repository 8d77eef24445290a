import QtQuick

// Stand-in for today's reward line (replaced by the earnings views).
Text {
    property var minerInfo: null
    text: qsTr("todayIncome")
    color: "#C9CECB"
    font.pixelSize: 14
}
