#pragma once

class DaemonBridge;
class MinerBridge;
class MinerInfo;

// Where the home page finds the run's daemon bridge and node-info poller. The product uses the
// bridge manager's bridge and the poller it started; tests hand in their own (a bridge over a
// scripted engine, a poller of their choice).
namespace HomeBridges {

DaemonBridge &daemon();
// Null until the bridge manager has started the poller.
MinerBridge *miner();
MinerInfo *minerInfo();

// Replaces the bridge and the poller; null brings back the run's own.
void use(DaemonBridge *daemon, MinerBridge *miner);

} // namespace HomeBridges
