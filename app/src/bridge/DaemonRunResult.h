#pragma once

#include "bridge/EngineReply.h"

// The outcome of a start or stop: whether the daemon state confirmed it, and the engine's last
// reply to the order (a failed one too, so the caller can show its code and message).
struct DaemonRunResult {
    bool verified = false;
    EngineReply reply;
};
