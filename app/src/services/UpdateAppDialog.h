#pragma once

// The update dialog over the window: the update view with its close icon, as a dialog that a
// tap outside does not close. Its button presses run an UpdateAppWidgetState that lives as long
// as the dialog.
#include <QString>

namespace UpdateAppDialog {

// Its view, hosted by the dialog overlay.
inline const QString source = QStringLiteral("qrc:/qt/qml/Halvo/Services/UpdateAppDialog.qml");

// Opens it `height` high (0: as high as its content) and returns the dialog's id.
int open(int height);

} // namespace UpdateAppDialog
