#pragma once

#include "content_store.h"
#include "edge_log.h"
#include "node_config.h"
#include "node_key.h"
#include "throttle.h"
#include "tuning.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

namespace nodecore {

// Everything one run of the daemon works with, from its start to its stop: the repository,
// its configuration, the node key, the content store and the traffic limits.
struct NodeRuntime {
    std::filesystem::path repo;
    NodeConfig config;
    std::string locatorURL;
    Tuning tuning;
    EdgeLog *log = nullptr;
    NodeKey key;
    ContentStore store;
    RateLimiter up;
    RateLimiter down;
    VolumeMeter upMeter;
    VolumeMeter downMeter;
    std::atomic<bool> stopping{false};

    static constexpr const char *netflowFile = "netflow.json";

    // Applies the configuration's limits (Bandwidth in MB/s, Netflow in GB, 0 = none) and
    // the traffic counted so far, kept in the repository across runs.
    void applyLimits();
    // Keeps the traffic counted so far in the repository.
    void saveNetflow();

private:
    std::mutex _saveMutex;
};

} // namespace nodecore
