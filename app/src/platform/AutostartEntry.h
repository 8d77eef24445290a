#pragma once

#include <QString>

// The entry that starts the client when the member logs in: the XDG autostart file
// "$XDG_CONFIG_HOME/autostart/halvo-network.desktop" on Linux, the current user's Run key on
// Windows. The started program gets "--autostart", so it starts hidden in the tray. Plain file
// and registry work: callers run it on a worker thread.
namespace AutostartEntry {

inline constexpr char flag[] = "--autostart";

struct Result {
    bool ok = false;
    // Why the entry could not be written or removed (empty when ok).
    QString error;
};

// Where the entry lives (the autostart file on Linux, the Run key's value name on Windows).
QString location();
bool isEnabled();
// Writes the entry for `executable` (made when the autostart folder is missing).
Result enable(const QString &executable);
// Removes the entry; a missing entry is already removed.
Result disable();

// The desktop entry's text for `executable` (quoted as the desktop-entry format asks).
QString desktopEntryText(const QString &executable);

} // namespace AutostartEntry
