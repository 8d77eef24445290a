#pragma once

#include <QString>

// `halvo_network --headless`: the node with the client's configuration, folders, logs and
// poller, and no window, no tray and no display (the offscreen platform, no QML). It takes
// the single-instance lock and socket like the window does, so the command line reaches it,
// starts the node through the verified start, and ends on the program's exit path (SIGTERM,
// SIGINT). A default configuration that cannot be used, or a node configuration that cannot be
// read, ends it with a message and status 1; a damaged node configuration is rebuilt as in the
// window.
namespace HeadlessRun {

// The whole run; the program's exit status.
int exec(int &argc, char **argv);

// Why the node configuration cannot be used (the default asset unreadable, not TOML or empty;
// the node's own file unreadable), or empty when it can. A damaged node's own file is not such
// a reason: the bridge sets it aside and rebuilds it.
QString configurationProblem();

} // namespace HeadlessRun
