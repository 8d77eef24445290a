#pragma once

#include "content_store.h"
#include "edge_log.h"
#include "node_config.h"
#include "node_key.h"
#include "repo_lock.h"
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
    // Held from the start to the stop of the run: no other node uses the repository meanwhile.
    RepoLock lock;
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
    // the traffic counted so far in the current period, kept in the repository across runs.
    void applyLimits();
    // Keeps the traffic counted so far in the repository, with its period.
    void saveNetflow();
    // Starts a new traffic period when the current one has ended: both counters start
    // again at 0. Called before every transfer.
    void rollNetflowPeriod();
    // The traffic period `unixSeconds` falls in: "YYYY-MM" (UTC) for the calendar month, or
    // the number of the period when the tuning shortens it.
    std::string netflowPeriodOf(std::int64_t unixSeconds) const;

private:
    std::mutex _saveMutex;
    std::mutex _periodMutex;
    std::string _netflowPeriod;
};

} // namespace nodecore
