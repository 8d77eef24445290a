#pragma once

#include <QString>

// The crash marker: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that write
// "last_crash.txt" (the signal, the time, and the engine method when the signal came inside an
// engine call) and then let the signal end the program as it would have without them, so the
// exit status and a core dump stay the same. Installed once per process by the start-up; later
// calls only move the marker to the new path. Nothing on Windows.
namespace CrashSignals {

// `markerPath` is where the marker goes; it is prepared now, the handler only opens it.
void install(const QString &markerPath);

} // namespace CrashSignals
