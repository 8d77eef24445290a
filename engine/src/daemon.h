#pragma once

#include "edge_log.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace nodecore {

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

struct Outcome {
    int code = 0;
    std::string msg;
};

// The edge daemon: runs on its own thread from start to stop. Every public call returns
// promptly; the thread does the slow work.
class Daemon {
public:
    Daemon() = default;
    Daemon(const Daemon &) = delete;
    Daemon &operator=(const Daemon &) = delete;
    ~Daemon();

    Outcome start(const DaemonParams &params);
    Outcome stop();
    Outcome restart();
    DaemonState state() const;

private:
    Outcome startLocked(const DaemonParams &params);
    Outcome stopLocked();
    void run();
    Outcome validate(const DaemonParams &params) const;
    void joinThread();

    std::mutex _control;       // serialises start, stop and restart
    mutable std::mutex _mutex; // guards the fields below
    std::condition_variable _wake;
    std::thread _thread;
    DaemonParams _params;
    DaemonState _state;
    bool _stopRequested = false;
    EdgeLog _log;
};

} // namespace nodecore
