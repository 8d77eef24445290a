import QtQuick
import Halvo.Kit
import Halvo.Services
import Halvo.Home

// The first screen: black, with a loading ring in the centre while start-up runs.
Rectangle {
    color: BaseStyleMixin.black

    LoadingWidget {
        anchors.centerIn: parent
        radius: 25
        strokeWidth: 5
    }
}
