#pragma once

class StateMyApp;

// A hook for the exit tests, read from HALVO_TEST_NODE and inert without it. Once the client
// has started it starts the node and then, by the variable's value:
//   "start"        prints "test-node: online" on stderr once the node is online;
//   "start-exit"   triggers the tray's Exit while the start is still under way;
//   "online-exit"  prints the same line once online, then triggers the tray's Exit;
//   "online-quit"  the same, then quits as the desktop does (QCoreApplication::quit).
namespace TestNodeDriver {

void armFromEnvironment(StateMyApp &root);

} // namespace TestNodeDriver
