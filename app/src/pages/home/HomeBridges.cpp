/*
 * Resolves the home page's daemon and miner bridges, preferring pointers set by use over the run's
 * own; minerInfo follows whichever miner bridge is chosen and is null without one.
 */
#include "HomeBridges.h"

#include "AppWiring.h"
#include "BridgeMgr.h"
#include "MinerBridge.h"

namespace {
DaemonBridge *daemonOverride = nullptr;
MinerBridge *minerOverride = nullptr;
} // namespace

namespace HomeBridges {

DaemonBridge &daemon() {
    return daemonOverride != nullptr ? *daemonOverride : BridgeMgr::dBridge();
}

MinerBridge *miner() {
    return minerOverride != nullptr ? minerOverride : AppWiring::minerBridge();
}

MinerInfo *minerInfo() {
    MinerBridge *bridge = miner();
    return bridge != nullptr ? &bridge->minerInfo : nullptr;
}

void use(DaemonBridge *daemon, MinerBridge *miner) {
    daemonOverride = daemon;
    minerOverride = miner;
}

} // namespace HomeBridges
