// The engine's methods for the daemon's life cycle, its configuration and its key.
#include "engine.h"

#include "atomic_file.h"
#include "node_key.h"

#include <toml++/toml.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace nodecore {

// repoPath and logPath are required, so a request missing either is refused before the daemon is
// touched. locatorURL may be absent and is then empty, and prepare takes the config's address
// instead.
Reply Engine::startDaemon(const ojson &params) {
    DaemonParams p{textParam(params, "repoPath"), textParam(params, "logPath"),
                   textParam(params, "locatorURL", false)};
    return fromOutcome(_daemon.start(p));
}

Reply Engine::stopDaemon(const ojson &) {
    return fromOutcome(_daemon.stop());
}

Reply Engine::restart(const ojson &) {
    return fromOutcome(_daemon.restart());
}

Reply Engine::state(const ojson &) {
    const DaemonState s = _daemon.state();
    ojson data;
    data["running"] = s.running;
    data["online"] = s.online;
    data["errMsg"] = s.errMsg;
    // data carries the state as a JSON text inside the reply.
    return Reply{Ok, "success", data.dump(-1, ' ', false, ojson::error_handler_t::replace)};
}

Reply Engine::mergeConfig(const ojson &params) {
    const std::string repo = textParam(params, "repoPath");
    const std::string config = textParam(params, "config");
    if (repo.empty())
        return fail(RepoPathInvalid, "repoPath is empty");
    // The text is parsed only to check it; the caller's text, not a re-serialised form, is what
    // gets written.
    try {
        (void)toml::parse(config);
    } catch (const toml::parse_error &err) {
        return fail(ConfigInvalid,
                    std::string("config is not valid TOML: ") + std::string(err.description()));
    }
    std::error_code ec;
    const fs::path dir = fs::u8path(repo);
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec))
        return fail(RepoPathInvalid, "repo path " + repo + " cannot be created");
    // A non-empty result from writeFileAtomically is its failure message, which is passed back as
    // OpenPathError.
    const std::string why = writeFileAtomically(dir / "config.toml", config);
    if (!why.empty())
        return fail(OpenPathError, why);
    return Reply{Ok, "success", {}};
}

Reply Engine::sign(const ojson &params) {
    const std::string repo = textParam(params, "repoPath");
    const std::string hash = textParam(params, "hash", false);
    if (repo.empty())
        return fail(RepoPathInvalid, "repoPath is empty");
    if (hash.empty())
        return fail(SignHashEmpty, "hash is empty");
    std::string error;
    // Works without a running daemon: the key is loaded from the given repository, or created
    // there on first use.
    const auto key = NodeKey::loadOrCreate(fs::u8path(repo), error);
    if (!key)
        return fail(PrivateKeyError, error);
    ojson data;
    // The hash text is signed exactly as given; it is checked only for being non-empty.
    data["signature"] = key->signHex(hash);
    data["publicKey"] = key->publicKeyHex();
    return Reply{Ok, "success", data.dump()};
}

} // namespace nodecore
