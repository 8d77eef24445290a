#include "daemon.h"

#include "codes.h"

#include <toml++/toml.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace nodecore {

namespace {
// Until the node joins a network, it counts as online once its thread is up and settled.
constexpr auto settleTime = std::chrono::milliseconds(300);
constexpr auto heartbeatPeriod = std::chrono::seconds(1);
} // namespace

Daemon::~Daemon() {
    {
        std::lock_guard lock(_mutex);
        _stopRequested = true;
    }
    _wake.notify_all();
    joinThread();
}

void Daemon::joinThread() {
    if (_thread.joinable())
        _thread.join();
}

Outcome Daemon::validate(const DaemonParams &params) const {
    if (params.repoPath.empty())
        return {RepoPathInvalid, "repoPath is empty"};
    std::error_code ec;
    const fs::path repo = fs::u8path(params.repoPath);
    fs::create_directories(repo, ec);
    if (ec || !fs::is_directory(repo, ec))
        return {RepoPathInvalid, "repo path " + params.repoPath + " cannot be created: " + ec.message()};
    {
        const fs::path probe = repo / ".write-probe";
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out)
            return {OpenPathError, "repo path " + params.repoPath + " is not writable"};
    }
    fs::remove(repo / ".write-probe", ec);
    const fs::path config = repo / "config.toml";
    if (fs::exists(config, ec)) {
        try {
            (void)toml::parse_file(config.string());
        } catch (const toml::parse_error &err) {
            return {ConfigInvalid, std::string("config.toml is invalid: ") + std::string(err.description())};
        }
    }
    return {};
}

Outcome Daemon::start(const DaemonParams &params) {
    std::lock_guard control(_control);
    return startLocked(params);
}

Outcome Daemon::startLocked(const DaemonParams &params) {
    std::unique_lock lock(_mutex);
    if (_state.running)
        return {DaemonAlreadyStarted, "daemon already started"};
    if (Outcome bad = validate(params); bad.code != Ok)
        return bad;
    lock.unlock();
    joinThread(); // a thread left over from an earlier stop has already ended
    lock.lock();
    _params = params;
    _state = DaemonState{true, false, {}};
    _stopRequested = false;
    _log.setPath(params.logPath);
    _thread = std::thread([this] { run(); });
    return {};
}

Outcome Daemon::stop() {
    std::lock_guard control(_control);
    return stopLocked();
}

Outcome Daemon::stopLocked() {
    {
        std::lock_guard lock(_mutex);
        if (!_state.running)
            return {DaemonIsStopped, "daemon is stopped"};
        _stopRequested = true;
    }
    _wake.notify_all();
    joinThread();
    std::lock_guard lock(_mutex);
    _state = DaemonState{};
    return {};
}

Outcome Daemon::restart() {
    std::lock_guard control(_control);
    DaemonParams params;
    {
        std::lock_guard lock(_mutex);
        if (!_state.running)
            return {DaemonIsStopped, "daemon is stopped"};
        params = _params;
    }
    if (Outcome stopped = stopLocked(); stopped.code != Ok)
        return {EdgeRestartFailed, "restart failed: " + stopped.msg};
    if (Outcome started = startLocked(params); started.code != Ok)
        return {EdgeRestartFailed, "restart failed: " + started.msg};
    return {};
}

DaemonState Daemon::state() const {
    std::lock_guard lock(_mutex);
    return _state;
}

void Daemon::run() {
    _log.info("daemon started");
    std::unique_lock lock(_mutex);
    if (_wake.wait_for(lock, settleTime, [this] { return _stopRequested; })) {
        lock.unlock();
        _log.info("daemon stopped");
        return;
    }
    _state.online = true;
    lock.unlock();
    _log.info("node online");
    lock.lock();
    while (!_wake.wait_for(lock, heartbeatPeriod, [this] { return _stopRequested; })) {
    }
    lock.unlock();
    _log.info("daemon stopped");
}

} // namespace nodecore
