#pragma once

// The update dialog over the window: the update view with its close icon, as a dialog that a
// tap outside does not close. Its button presses run an UpdateAppWidgetState that lives as long
// as the dialog.
namespace UpdateAppDialog {

// Opens it `height` high (0: as high as its content) and returns the dialog's id.
int open(int height);

} // namespace UpdateAppDialog
