import QtQuick
import Halvo

// The first screen: black, with a loading ring in the centre while start-up runs.
Rectangle {
    color: "#000000"

    LoadingRing {
        anchors.centerIn: parent
        width: 56
        height: 56
    }
}
