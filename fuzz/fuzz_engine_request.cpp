// The engine's request handling: a whole JSONCall request text, its envelope and each method's
// params, answered by the engine's own entry point. The engine's folders live in a scratch
// folder: the work runs there, and a repoPath that would leave it is moved into it. Methods that
// start the node or reach the network (startDaemon, restart, checkLocators, downloadFile) are
// not called; their params are read by the same helpers as the others'.

#include "FuzzSupport.h"

#include "engine.h"
#include "json_limits.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <set>

namespace fs = std::filesystem;
using nodecore::ojson;

namespace {

const fs::path &workDir() {
    static const fs::path dir = [] {
        fs::path d = fuzz::scratchDir() / "work";
        fs::create_directories(d);
        if (chdir(d.c_str()) != 0)
            std::abort();
        return d;
    }();
    return dir;
}

// True when `path` (relative to the work folder) stays inside it.
bool staysInside(const std::string &path) {
    const fs::path p = fs::u8path(path);
    if (p.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory())
        return false;
    for (const auto &part : p)
        if (part == "..")
            return false;
    return true;
}

void checkReply(const std::string &reply) {
    const ojson answer = ojson::parse(reply, nullptr, false);
    FUZZ_CHECK(answer.is_object(), "the reply is a JSON object");
    FUZZ_CHECK(answer.size() == 3, "the reply holds code, msg and data");
    FUZZ_CHECK(answer.contains("code") && answer["code"].is_number_integer(), "code is a whole number");
    FUZZ_CHECK(answer.contains("msg") && answer["msg"].is_string(), "msg is a text");
    FUZZ_CHECK(answer.contains("data") && answer["data"].is_string(), "data is a text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::set<std::string> offLimits = {"startDaemon", "restart", "checkLocators",
                                                    "downloadFile"};
    const fs::path &dir = workDir();
    std::string request(fuzz::bytes(data, size));

    // Parsed as the engine parses it, to keep the methods with outside effects out and the
    // folders inside the work folder.
    ojson envelope = nodecore::parseOutsideJson<ojson>(request);
    if (envelope.is_object()) {
        const auto method = envelope.find("method");
        if (method != envelope.end() && method->is_string() && offLimits.count(method->get<std::string>()))
            return 0;
        const auto text = envelope.find("JSONParams");
        if (text != envelope.end() && text->is_string()) {
            ojson params = nodecore::parseOutsideJson<ojson>(text->get<std::string>());
            if (params.is_object()) {
                for (const char *key : {"repoPath", "file_path"}) {
                    const auto it = params.find(key);
                    if (it != params.end() && it->is_string() && !staysInside(it->get<std::string>())) {
                        *it = "inside";
                        *text = params.dump(-1, ' ', false, ojson::error_handler_t::replace);
                        request = envelope.dump(-1, ' ', false, ojson::error_handler_t::replace);
                    }
                }
            }
        }
    }

    checkReply(nodecore::Engine::instance().call(request.c_str()));

    // Nothing of one input is left for the next.
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec))
        fs::remove_all(entry.path(), ec);
    return 0;
}
