#pragma once

#include "outcome.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace nodecore {

struct NodeRuntime;
class Session;

// Releases of disk space. The scheduler allows one release a day and tells when the next
// one is allowed; the node then deletes that many gigabytes of its stored content (or all
// it has) in the background and reports what it still holds at its next heartbeats.
class FreeUp {
public:
    FreeUp(NodeRuntime &rt, Session &session) : _rt(rt), _session(session) {}
    FreeUp(const FreeUp &) = delete;
    FreeUp &operator=(const FreeUp &) = delete;
    ~FreeUp();

    // Asks for a release of `sizeGB` gigabytes.
    Outcome request(std::int64_t sizeGB);
    // Code 0 when no release is under way, with the next allowed release in `nextTime`
    // (Unix seconds); -983 while one runs.
    Outcome state(std::int64_t &nextTime);
    // Waits for a running release (the run's stop flag ends it early).
    void join();

    bool running() const { return _running.load(); }

private:
    NodeRuntime &_rt;
    Session &_session;
    std::atomic<bool> _running{false};
    std::mutex _threadMutex; // guards _thread
    std::thread _thread;
};

} // namespace nodecore
