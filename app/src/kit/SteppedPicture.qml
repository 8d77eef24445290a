import QtQuick
import Halvo.Kit

// An animated picture whose frames follow the window's one animation clock (FrameTick): each
// frame for the picture's own delay, only while `animating` holds and the picture can be seen,
// so that it is drawn in the same frames as the window's other animations rather than in frames
// of its own.
AnimatedImage {
    id: picture

    property bool animating: true
    // The frames move on: animating, loaded, shown, in a window that can be seen.
    readonly property alias ticking: tick.running
    readonly property int delay: tick.frameDelay(source)

    playing: false
    currentFrame: frameCount > 1 ? Math.floor(tick.elapsed / delay) % frameCount : 0

    FrameTick {
        id: tick
        objectName: "pictureTick"
        running: picture.animating && picture.visible && picture.frameCount > 1 && WindowPresence.onScreen
    }
}
