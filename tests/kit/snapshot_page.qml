import QtQuick
import Halvo.Kit
import Halvo.Bridge
import Halvo.Services
import Halvo.Home

// A stand-in page behind the dialogs, so that the pictures show them as a member would.
Rectangle {
    width: 1200
    height: 760
    color: "#0B0D0C"

    Rectangle {
        x: 0; y: 0; width: 88; height: parent.height
        color: "#111413"
    }
    Column {
        x: 120; y: 40; spacing: 20
        Text { text: "Halvo Network"; color: "#52FF38"; font.pixelSize: 28; font.weight: Font.DemiBold }
        Row {
            spacing: 20
            Repeater {
                model: 3
                Rectangle { width: 320; height: 180; radius: 16; color: "#1A1D1C" }
            }
        }
        Rectangle { width: 1000; height: 300; radius: 16; color: "#1A1D1C" }
    }
    // The small shared views, drawn on the page (shot "views").
    Row {
        objectName: "sharedViews"
        visible: false
        x: 140; y: 90; spacing: 40
        LoadingWidget { radius: 25; strokeWidth: 5 }
        CountdownTimer { values: ["05", "12", "09"] }
        Column {
            spacing: 12
            CustomRichText { source: "Total [#<color=FF8800,fontSize=14>42#] points"; font.pixelSize: 12 }
            SlidingBox {}
            ConfirmButton { text: "Confirm"; width: 200 }
        }
    }
    KitOverlay { anchors.fill: parent }
}
