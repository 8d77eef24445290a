/*
 * Defines the three logging categories the header declares, each under its name.
 */
#include "logs/LogCategories.h"

Q_LOGGING_CATEGORY(lcDaemonBridge, "DaemonBridge")
Q_LOGGING_CATEGORY(lcMinerBridge, "MinerBridge")
Q_LOGGING_CATEGORY(lcMinerInfo, "MinerInfo")
