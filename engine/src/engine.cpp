#include "engine.h"

#include "atomic_file.h"
#include "codes.h"
#include "node_key.h"

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace nodecore {

namespace {

struct Reply {
    int code = Ok;
    std::string msg;
    std::string data; // itself a JSON text, or empty
};

std::string render(const Reply &reply) {
    ojson out;
    out["code"] = reply.code;
    out["msg"] = reply.msg;
    out["data"] = reply.data;
    return out.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

Reply fail(int code, std::string msg) {
    return {code, std::move(msg), {}};
}
Reply fromOutcome(const Outcome &o) {
    return {o.code, o.code == Ok ? "success" : o.msg, {}};
}

// A request parameter that is missing or not of the wanted type.
struct BadParam {
    std::string msg;
};

std::string textParam(const ojson &params, const char *key, bool required = true) {
    const auto it = params.find(key);
    if (it == params.end()) {
        if (required)
            throw BadParam{std::string("missing parameter \"") + key + "\""};
        return {};
    }
    if (!it->is_string())
        throw BadParam{std::string("parameter \"") + key + "\" must be a text"};
    return it->get<std::string>();
}

} // namespace

Engine &Engine::instance() {
    static Engine engine;
    return engine;
}

std::string Engine::call(const char *request) {
    try {
        if (request == nullptr)
            return render(fail(RequestInvalid, "request is null"));
        const ojson envelope = ojson::parse(request, nullptr, false);
        if (envelope.is_discarded() || !envelope.is_object())
            return render(fail(RequestInvalid, "request is not a JSON object"));
        const auto methodIt = envelope.find("method");
        if (methodIt == envelope.end() || !methodIt->is_string())
            return render(fail(RequestInvalid, "request has no \"method\" text"));
        const std::string method = methodIt->get<std::string>();

        ojson params = ojson::object();
        if (const auto pit = envelope.find("JSONParams"); pit != envelope.end()) {
            if (!pit->is_string())
                return render(fail(RequestInvalid, "\"JSONParams\" must be a JSON text"));
            const std::string text = pit->get<std::string>();
            if (!text.empty()) {
                params = ojson::parse(text, nullptr, false);
                if (params.is_discarded() || !params.is_object())
                    return render(fail(RequestInvalid, "\"JSONParams\" is not the text of a JSON object"));
            }
        }

        const std::map<std::string, std::function<Reply()>> handlers = {
            {"startDaemon",
             [&] {
                 DaemonParams p{textParam(params, "repoPath"), textParam(params, "logPath"),
                                textParam(params, "locatorURL", false)};
                 return fromOutcome(_daemon.start(p));
             }},
            {"stopDaemon", [&] { return fromOutcome(_daemon.stop()); }},
            {"restart", [&] { return fromOutcome(_daemon.restart()); }},
            {"state",
             [&] {
                 const DaemonState s = _daemon.state();
                 ojson data;
                 data["running"] = s.running;
                 data["online"] = s.online;
                 data["errMsg"] = s.errMsg;
                 return Reply{Ok, "success", data.dump()};
             }},
            {"mergeConfig",
             [&] {
                 const std::string repo = textParam(params, "repoPath");
                 const std::string config = textParam(params, "config");
                 if (repo.empty())
                     return fail(RepoPathInvalid, "repoPath is empty");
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
                 const std::string why = writeFileAtomically(dir / "config.toml", config);
                 if (!why.empty())
                     return fail(OpenPathError, why);
                 return Reply{Ok, "success", {}};
             }},
            {"sign",
             [&] {
                 const std::string repo = textParam(params, "repoPath");
                 const std::string hash = textParam(params, "hash", false);
                 if (repo.empty())
                     return fail(RepoPathInvalid, "repoPath is empty");
                 if (hash.empty())
                     return fail(SignHashEmpty, "hash is empty");
                 std::string error;
                 const auto key = NodeKey::loadOrCreate(fs::u8path(repo), error);
                 if (!key)
                     return fail(PrivateKeyError, error);
                 ojson data;
                 data["signature"] = key->signHex(hash);
                 data["publicKey"] = key->publicKeyHex();
                 return Reply{Ok, "success", data.dump()};
             }},
        };

        static const char *const pending[] = {"checkLocators",  "downloadFile",    "downloadProgress",
                                              "downloadCancel", "stateFreeUpDisk", "reqFreeUpDisk"};
        if (const auto h = handlers.find(method); h != handlers.end())
            return render(h->second());
        for (const char *name : pending) {
            if (method == name)
                return render(
                    fail(Untracked, "method \"" + method + "\" is not available in this engine build yet"));
        }
        return render(fail(RequestInvalid, "unknown method \"" + method + "\""));
    } catch (const BadParam &bad) {
        return render(fail(RequestInvalid, bad.msg));
    } catch (const std::exception &err) {
        return render(fail(Untracked, std::string("internal error: ") + err.what()));
    } catch (...) {
        return render(fail(Untracked, "internal error"));
    }
}

} // namespace nodecore
