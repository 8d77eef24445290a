// A scripted stand-in for the engine library, for what the real engine will not do on demand:
// refuse a start three times, report an IP error, stay online after a stop, answer with an
// empty text or with something that is not JSON, or hold a call until the test lets it go.
// Replies are queued per method; a method with an empty queue answers with its default reply.
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Script {
    std::mutex mutex;
    std::condition_variable released;
    bool hold = false;
    int waiting = 0;
    std::map<std::string, std::deque<std::string>> queued;
    std::map<std::string, std::string> defaults;
    std::vector<std::string> requests;
    std::vector<std::string> methods;
};

Script &script() {
    static Script s;
    return s;
}

std::string methodOf(const char *request) {
    const auto envelope = nlohmann::json::parse(request, nullptr, false);
    if (envelope.is_object() && envelope.contains("method") && envelope["method"].is_string())
        return envelope["method"].get<std::string>();
    return {};
}

} // namespace

EXPORT void ScriptReset() {
    Script &s = script();
    std::lock_guard lock(s.mutex);
    s.queued.clear();
    s.defaults.clear();
    s.requests.clear();
    s.methods.clear();
    s.hold = false;
    s.released.notify_all();
}

EXPORT void ScriptPush(const char *method, const char *reply) {
    Script &s = script();
    std::lock_guard lock(s.mutex);
    s.queued[method].push_back(reply);
}

EXPORT void ScriptDefault(const char *method, const char *reply) {
    Script &s = script();
    std::lock_guard lock(s.mutex);
    s.defaults[method] = reply;
}

EXPORT void ScriptHold(int on) {
    Script &s = script();
    std::lock_guard lock(s.mutex);
    s.hold = on != 0;
    s.released.notify_all();
}

EXPORT int ScriptWaiting() {
    Script &s = script();
    std::lock_guard lock(s.mutex);
    return s.waiting;
}

EXPORT int ScriptRequestCount() {
    Script &s = script();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.requests.size());
}

EXPORT int ScriptMethodCount(const char *method) {
    Script &s = script();
    std::lock_guard lock(s.mutex);
    int n = 0;
    for (const auto &m : s.methods)
        n += m == method ? 1 : 0;
    return n;
}

// The i-th request received; the text stays valid until the next reset.
EXPORT const char *ScriptRequest(int i) {
    Script &s = script();
    std::lock_guard lock(s.mutex);
    if (i < 0 || i >= static_cast<int>(s.requests.size()))
        return "";
    return s.requests[static_cast<size_t>(i)].c_str();
}

EXPORT char *JSONCall(char *request) {
    Script &s = script();
    std::unique_lock lock(s.mutex);
    const std::string method = methodOf(request);
    s.requests.emplace_back(request);
    s.methods.push_back(method);
    ++s.waiting;
    s.released.wait(lock, [&] { return !s.hold; });
    --s.waiting;
    std::string reply;
    if (auto q = s.queued.find(method); q != s.queued.end() && !q->second.empty()) {
        reply = q->second.front();
        q->second.pop_front();
    } else if (auto d = s.defaults.find(method); d != s.defaults.end()) {
        reply = d->second;
    } else {
        reply = R"({"code":-999,"msg":"nothing scripted for )" + method + R"(","data":""})";
    }
    char *out = static_cast<char *>(std::malloc(reply.size() + 1));
    std::memcpy(out, reply.c_str(), reply.size() + 1);
    return out;
}

EXPORT void FreeCString(char *reply) {
    std::free(reply);
}
