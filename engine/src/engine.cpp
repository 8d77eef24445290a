/*
 * Turns a request text into a call on one of the engine's handler methods, and the handler's
 * result into a reply text. call parses the envelope and its JSONParams string as JSON objects,
 * looks the method up in a fixed table of member pointers, and renders the handler's Reply.
 * textParam and integerParam throw BadParam for a missing or wrongly typed parameter, and call
 * turns that into a RequestInvalid reply. Any other exception becomes an Untracked reply, so no
 * exception leaves call.
 */
#include "engine.h"

#include "json_limits.h"

#include <map>

namespace nodecore {

// A handler's data is a text, so a JSON payload such as the state's arrives as a string inside the
// reply.
std::string render(const Reply &reply) {
    ojson out;
    out["code"] = reply.code;
    out["msg"] = reply.msg;
    out["data"] = reply.data;
    return out.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// An absent optional key gives an empty text, which cannot be told apart from a parameter sent as
// "".
std::string textParam(const ojson &params, const char *key, bool required) {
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

std::int64_t integerParam(const ojson &params, const char *key) {
    const auto it = params.find(key);
    if (it == params.end())
        throw BadParam{std::string("missing parameter \"") + key + "\""};
    // Only JSON integers are accepted, so 3.0 and "3" are refused; an empty result from
    // wholeNumber is refused too.
    const auto number = it->is_number_integer() ? wholeNumber<std::int64_t>(*it) : std::nullopt;
    if (!number)
        throw BadParam{std::string("parameter \"") + key + "\" must be a whole number"};
    return *number;
}

Engine &Engine::instance() {
    // Allocated and never deleted, so no static destructor runs at exit. As a function-local
    // static, it is constructed once even if the first calls race.
    static Engine *const engine = new Engine();
    return *engine;
}

// The daemon stops before the downloads. A second call finds the daemon stopped and no thread left
// to join.
void Engine::shutdown() {
    (void)_daemon.stop();
    _downloads.shutdown();
}

std::string Engine::call(const char *request) {
    using Handler = Reply (Engine::*)(const ojson &);
    // Never destroyed, like the engine, so a late call during process teardown still finds it.
    static const auto *const handlers = new std::map<std::string, Handler>{
        {"startDaemon", &Engine::startDaemon},
        {"stopDaemon", &Engine::stopDaemon},
        {"state", &Engine::state},
        {"restart", &Engine::restart},
        {"mergeConfig", &Engine::mergeConfig},
        {"sign", &Engine::sign},
        {"checkLocators", &Engine::checkLocators},
        {"downloadFile", &Engine::downloadFile},
        {"downloadProgress", &Engine::downloadProgress},
        {"downloadCancel", &Engine::downloadCancel},
        {"stateFreeUpDisk", &Engine::stateFreeUpDisk},
        {"reqFreeUpDisk", &Engine::reqFreeUpDisk},
    };
    try {
        if (request == nullptr)
            return render(fail(RequestInvalid, "request is null"));
        const ojson envelope = parseOutsideJson<ojson>(request);
        // Both a discarded parse and a JSON value that is not an object are refused.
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
            // An empty JSONParams text means no parameters, the same as a missing key.
            if (!text.empty()) {
                params = parseOutsideJson<ojson>(text);
                if (params.is_discarded() || !params.is_object())
                    return render(fail(RequestInvalid, "\"JSONParams\" is not the text of a JSON object"));
            }
        }
        const auto h = handlers->find(method);
        if (h == handlers->end())
            return render(fail(RequestInvalid, "unknown method \"" + method + "\""));
        // BadParam thrown by a handler while it reads its parameters is caught below and becomes
        // RequestInvalid.
        return render((this->*(h->second))(params));
    } catch (const BadParam &bad) {
        return render(fail(RequestInvalid, bad.msg));
    } catch (const std::exception &err) {
        return render(fail(Untracked, std::string("internal error: ") + err.what()));
    } catch (...) {
        return render(fail(Untracked, "internal error"));
    }
}

} // namespace nodecore
