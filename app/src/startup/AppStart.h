#pragma once

class QApplication;

// The program's own start and end around the window, shared by the program and by the tools
// that run the whole client (screenshots, end-to-end tests), so they start it the same way.
namespace AppStart {

// Application settings, the wiring of the parts, and the steps before the first frame. A step
// that fails is printed and the start goes on.
void prepare(QApplication &app);
// What must close while the application (and its thread pool) still exists.
void finish();

} // namespace AppStart
