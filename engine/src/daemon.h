#pragma once

#include "edge_log.h"
#include "outcome.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace nodecore {

struct NodeRuntime;
class Session;
class FreeUp;

struct DaemonParams {
    std::string repoPath;
    std::string logPath;
    std::string locatorURL;
};

struct DaemonState {
    bool running = false;
    bool online = false;
    std::string errMsg;
};

// The edge daemon: from start to stop it runs a session with the network on its own
// threads. Every public call returns promptly (a stop waits only for the threads to end)
// and may come from any thread.
class Daemon {
public:
    Daemon();
    Daemon(const Daemon &) = delete;
    Daemon &operator=(const Daemon &) = delete;
    ~Daemon();

    Outcome start(const DaemonParams &params);
    Outcome stop();
    // Stops and starts again, reading the configuration anew.
    Outcome restart();
    DaemonState state() const;

    Outcome reqFreeUpDisk(std::int64_t sizeGB);
    Outcome stateFreeUpDisk(std::int64_t &nextTime);

    static constexpr const char *notRunningText = "please start edge service first";

private:
    Outcome startLocked(const DaemonParams &params, bool preferConfigLocator);
    Outcome stopLocked();
    Outcome prepare(const DaemonParams &params, bool preferConfigLocator, std::unique_ptr<NodeRuntime> &out);

    // One run of the daemon. A request that is using it (a free-up call) keeps it alive
    // while a stop ends it.
    struct Run {
        std::unique_ptr<NodeRuntime> runtime;
        std::unique_ptr<Session> session;
        std::unique_ptr<FreeUp> freeUp;
        ~Run();
    };
    std::shared_ptr<Run> currentRun() const;

    std::mutex _control;       // serialises start, stop and restart
    mutable std::mutex _mutex; // guards the fields below
    std::atomic<bool> _starting{false};
    DaemonParams _params;
    std::shared_ptr<Run> _run;
    EdgeLog _log;
};

} // namespace nodecore
