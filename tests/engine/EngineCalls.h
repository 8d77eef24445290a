#pragma once

// A request to the engine through its C interface, as the engine's tests against a devnet send
// it: {"method", "JSONParams": the parameters' JSON text, or "" for none}, and the reply parsed.
#include "nodecore.h"

#include <nlohmann/json.hpp>

#include <string>

namespace EngineCalls {

using ojson = nlohmann::ordered_json;

inline ojson callJson(const std::string &method, const ojson &params) {
    ojson req;
    req["method"] = method;
    req["JSONParams"] = params.is_null() ? std::string() : params.dump();
    std::string text = req.dump();
    char *reply = JSONCall(text.data());
    const ojson out = ojson::parse(reply);
    FreeCString(reply);
    return out;
}

// The "data" of the state reply: running, online, errMsg, …
inline ojson stateData() {
    return ojson::parse(callJson("state", nullptr)["data"].get<std::string>());
}

} // namespace EngineCalls
