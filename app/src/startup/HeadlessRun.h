#pragma once

#include <QString>

// `halvo_network --headless`: the node with the client's configuration, folders, logs and
// poller, and no window, no tray and no display (the offscreen platform, no QML). It takes
// the single-instance lock and socket like the window does, so the command line reaches it,
// starts the node through the verified start, and ends on the program's exit path (SIGTERM,
// SIGINT). A node configuration that cannot be read ends it with a message and status 1.
namespace HeadlessRun {

// The whole run; the program's exit status.
int exec(int &argc, char **argv);

// Why the node configuration (the default asset, the node's own file) cannot be used, or
// empty when it can.
QString configurationProblem();

} // namespace HeadlessRun
