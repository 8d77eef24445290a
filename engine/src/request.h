#pragma once

#include "codes.h"
#include "outcome.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace nodecore {

using ojson = nlohmann::ordered_json;

// One reply of the engine: {"code", "msg", "data"}, "data" itself a JSON text or empty.
struct Reply {
    int code = Ok;
    std::string msg;
    std::string data;
};

inline Reply fail(int code, std::string msg) {
    return {code, std::move(msg), {}};
}

inline Reply fromOutcome(const Outcome &o) {
    return {o.code, o.code == Ok ? (o.msg.empty() ? "success" : o.msg) : o.msg, {}};
}

std::string render(const Reply &reply);

// A request parameter that is missing or not of the wanted type; answered with -997.
struct BadParam {
    std::string msg;
};

std::string textParam(const ojson &params, const char *key, bool required = true);
std::int64_t integerParam(const ojson &params, const char *key);

} // namespace nodecore
