import QtQuick
import Halvo.Kit

// The update view as a dialog over the window (a tap outside does not close it).
KitModal {
    id: dialog
    objectName: "UpdateAppDialog"
    cardWidth: 400
    cardHeight: view.implicitHeight
    contentPadding: 0
    cardColor: BaseStyleMixin.dialog

    UpdateAppWidget {
        id: view
        width: 400
        versionName: dialog.props.versionName || ""
        newVersion: dialog.props.newVersion || ""
        hasNewVersion: dialog.props.hasNewVersion === true
        showClose: dialog.props.showClose === true
        fixedHeight: dialog.props.fixedHeight || 0
        onAct: action => dialog.act(action)
    }
}
