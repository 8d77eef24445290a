/*
 * Runs the edge daemon's life cycle. prepare checks and locks the repository, clears stale
 * temporary files, loads the configuration, chooses the access point, loads or creates the node
 * key and opens the store. startLocked then builds a Run made of runtime, session and free-up
 * worker, and publishes it under _mutex. _control serialises start, stop and restart, while _mutex
 * guards only _run and _params, so state and free-up requests take a shared_ptr copy and never
 * wait for a whole start or stop. stopLocked takes the Run out, stops its workers and releases the
 * repository lock.
 */
#include "daemon.h"

#include "atomic_file.h"
#include "codes.h"
#include "free_up.h"
#include "node_runtime.h"
#include "session.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace nodecore {

namespace {

// A temporary file this long unchanged belongs to no write under way.
constexpr std::chrono::seconds staleTemporaryAge{60};

} // namespace

Daemon::Daemon() = default;

// Takes _control so that destruction cannot overlap a start or stop running on another thread. A
// daemon that is already stopped just returns DaemonIsStopped, which is ignored here.
Daemon::~Daemon() {
    std::lock_guard control(_control);
    (void)stopLocked();
}

Outcome Daemon::prepare(const DaemonParams &params, bool preferConfigLocator,
                        std::unique_ptr<NodeRuntime> &out) {
    if (params.repoPath.empty())
        return {RepoPathInvalid, "repoPath is empty"};
    std::error_code ec;
    const fs::path repo = fs::u8path(params.repoPath);
    // Relative paths are refused, because they would depend on the host process's working
    // directory.
    if (!repo.is_absolute())
        return {RepoPathInvalid, "repo path " + params.repoPath + " is not an absolute path"};
    fs::create_directories(repo, ec);
    if (ec || !fs::is_directory(repo, ec))
        return {RepoPathInvalid, "repo path " + params.repoPath + " cannot be created: " + ec.message()};
    {
        // Creating a file is tried because is_directory says nothing about write permission. The
        // probe stream closes at the end of the block, before the file is removed.
        const fs::path probe = repo / ".write-probe";
        std::ofstream probeFile(probe, std::ios::binary | std::ios::trunc);
        if (!probeFile)
            return {OpenPathError, "repo path " + params.repoPath + " is not writable"};
    }
    fs::remove(repo / ".write-probe", ec);

    auto rt = std::make_unique<NodeRuntime>();
    bool busy = false;
    std::string lockError;
    // busy separates a repository already locked elsewhere (RepoInUse) from a lock that could not
    // be taken at all (OpenPathError).
    if (!rt->lock.acquire(repo, busy, lockError))
        return {busy ? RepoInUse : OpenPathError, "repo path " + params.repoPath + ": " + lockError};
    rt->repo = repo;
    rt->tuning = Tuning::fromEnvironment();
    rt->log = &_log;
    // Writes cut short by a crash or a kill leave their temporary files; with the repository
    // locked, those of this folder's own files are cleared away.
    for (const std::string &name : removeStaleTemporaries(
             repo, {NodeConfig::fileName, NodeKey::fileName, NodeRuntime::netflowFile}, staleTemporaryAge))
        _log.info("removed the unfinished write " + name);
    if (Outcome loaded = NodeConfig::load(repo, rt->config); !loaded.ok())
        return loaded;
    rt->locatorURL = params.locatorURL;
    // Example: a start with an empty locatorURL, or a restart whose config names an address, uses
    // the config's address; in every other case the caller's address is used.
    if (rt->locatorURL.empty() || (preferConfigLocator && !rt->config.locatorURL.empty()))
        rt->locatorURL = rt->config.locatorURL;
    if (rt->locatorURL.rfind("http://", 0) != 0 && rt->locatorURL.rfind("https://", 0) != 0)
        return {ConfigInvalid, "the access point \"" + rt->locatorURL + "\" is not an http or https address"};
    std::string why;
    const auto key = NodeKey::loadOrCreate(repo, why);
    if (!key)
        return {PrivateKeyError, why};
    rt->key = *key;
    // storageGB is widened to 64 bits before the multiply, so the product is computed in 64 bits.
    const std::uint64_t capacity = static_cast<std::uint64_t>(rt->config.storageGB) * rt->tuning.gbBytes;
    if (Outcome opened = rt->store.open(fs::u8path(rt->config.storagePath), capacity); !opened.ok())
        return opened;
    rt->applyLimits();
    out = std::move(rt);
    return {};
}

Outcome Daemon::start(const DaemonParams &params) {
    // A call that arrives while another start is preparing gets DaemonStarting at once, instead of
    // waiting on _control through the whole prepare.
    if (_starting.load())
        return {DaemonStarting, "daemon is starting"};
    std::lock_guard control(_control);
    return startLocked(params, false);
}

Outcome Daemon::startLocked(const DaemonParams &params, bool preferConfigLocator) {
    if (currentRun())
        return {DaemonAlreadyStarted, "daemon already started"};
    // Set while prepare runs so that start can turn callers away. Both exits below clear it.
    _starting = true;
    _log.setPath(params.logPath);
    std::unique_ptr<NodeRuntime> rt;
    const Outcome prepared = prepare(params, preferConfigLocator, rt);
    if (!prepared.ok()) {
        _log.error("daemon not started: " + prepared.msg);
        _starting = false;
        return prepared;
    }
    auto run = std::make_shared<Run>();
    run->runtime = std::move(rt);
    // Session and FreeUp take the runtime by reference, so they are built after it. The Run's
    // destructor resets them explicitly, before the runtime member goes.
    run->session = std::make_unique<Session>(*run->runtime);
    run->freeUp = std::make_unique<FreeUp>(*run->runtime, *run->session);
    run->session->start();
    {
        // Published only once the run is fully started, so currentRun never returns a half-built
        // run.
        std::lock_guard lock(_mutex);
        _params = params;
        _run = std::move(run);
    }
    _starting = false;
    return {};
}

// Runs when the last shared_ptr to the Run is dropped, which can be on a request thread after a
// stop. It repeats the stop sequence and resets freeUp and session ahead of the runtime they
// reference.
Daemon::Run::~Run() {
    if (runtime)
        runtime->stopping = true;
    if (freeUp)
        freeUp->join();
    if (session)
        session->stop();
    if (runtime)
        runtime->saveNetflow();
    freeUp.reset();
    session.reset();
}

std::shared_ptr<Daemon::Run> Daemon::currentRun() const {
    std::lock_guard lock(_mutex);
    return _run;
}

Outcome Daemon::stop() {
    std::lock_guard control(_control);
    return stopLocked();
}

Outcome Daemon::stopLocked() {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(_mutex);
        if (!_run)
            return {DaemonIsStopped, "daemon is stopped"};
        run = std::move(_run);
    }
    // The order matters. stopping is raised first so that both workers see it, the free-up thread
    // is joined before the session is stopped, and traffic counts are saved once the transfers
    // have ended.
    run->runtime->stopping = true;
    run->freeUp->join();
    run->session->stop();
    run->runtime->saveNetflow();
    // A request still holding the run must not keep the next start out.
    run->runtime->lock.release();
    return {};
}

// The params are copied under _mutex before stopLocked clears _run. _control stays held
// throughout, so no other start can get in between the stop and the start.
Outcome Daemon::restart() {
    std::lock_guard control(_control);
    DaemonParams params;
    {
        std::lock_guard lock(_mutex);
        if (!_run)
            return {DaemonIsStopped, "daemon is stopped"};
        params = _params;
    }
    if (Outcome stopped = stopLocked(); !stopped.ok())
        return {EdgeRestartFailed, "restart failed: " + stopped.msg};
    // preferConfigLocator is true, so an address written to the config since the first start now
    // takes effect.
    if (Outcome started = startLocked(params, true); !started.ok())
        return {EdgeRestartFailed, "restart failed: " + started.msg};
    return {};
}

DaemonState Daemon::state() const {
    const std::shared_ptr<Run> run = currentRun();
    if (!run)
        return {};
    // Reads through a copied Run, so a concurrent stop cannot destroy the session during this
    // call.
    const SessionStatus s = run->session->status();
    return DaemonState{true, s.online, s.errMsg};
}

Outcome Daemon::reqFreeUpDisk(std::int64_t sizeGB) {
    if (sizeGB <= 0)
        return {RequestInvalid, "size must be a positive whole number of gigabytes"};
    const std::shared_ptr<Run> run = currentRun();
    if (!run)
        return {DaemonIsStopped, notRunningText};
    // The shared_ptr keeps the Run alive for this call, even if a stop takes it out of _run in the
    // meantime.
    return run->freeUp->request(sizeGB);
}

Outcome Daemon::stateFreeUpDisk(std::int64_t &nextTime) {
    const std::shared_ptr<Run> run = currentRun();
    if (!run)
        return {DaemonIsStopped, notRunningText};
    return run->freeUp->state(nextTime);
}

} // namespace nodecore
