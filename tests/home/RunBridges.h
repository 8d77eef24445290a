#pragma once

// The run's daemon bridge and node-info poller as the home page finds them (the registry), and
// the swap of both for a test's own.
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "bridge/MinerInfo.h"
#include "core/ServiceRegistry.h"

inline MinerInfo *runMinerInfo() {
    MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
    return miner != nullptr ? &miner->minerInfo : nullptr;
}

// Registers a test's bridge and poller (not owned); null drops the entry, so the run makes its
// own bridge again on next use.
inline void useBridges(DaemonBridge *daemon, MinerBridge *miner) {
    ServiceRegistry::use<DaemonBridge>(daemon);
    ServiceRegistry::use<MinerBridge>(miner);
}
