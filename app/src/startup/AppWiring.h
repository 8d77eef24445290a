#pragma once

// Connects the parts that are built apart: the bridge manager's log-manager step, the shell
// utilities' log writer and status store. Called once by the program before start-up.
class MinerBridge;

namespace AppWiring {

void install();

} // namespace AppWiring
