import QtQuick
import Halvo.Kit

// A dialog whose view belongs to a page above the kit: loads the QML file named by props
// "source" and hands it the dialog's id and props.
FocusScope {
    id: hosted

    property int dialogId: 0
    property var props: ({})

    anchors.fill: parent
    focus: true

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        source: hosted.props.source !== undefined ? hosted.props.source : ""
        onLoaded: {
            item.dialogId = Qt.binding(() => hosted.dialogId)
            item.props = Qt.binding(() => hosted.props)
        }
    }
}
