/*
 * Builds the engine's Tuning from its defaults, replacing each with a positive whole number from
 * its environment variable when one is set. envNumber rejects empty text, trailing characters,
 * zero and text that stoull cannot parse, and returns the fallback in each of those cases.
 */
#include "tuning.h"

#include <cstdlib>
#include <string>

namespace nodecore {

namespace {

// A positive whole number from the environment, or `fallback`.
std::uint64_t envNumber(const char *name, std::uint64_t fallback) {
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    try {
        size_t used = 0;
        const unsigned long long value = std::stoull(text, &used);
        // Example: "500ms" stops parsing at the letter, so used is 3 rather than 5 and the
        // fallback is kept. "0" also keeps the fallback.
        if (used != std::string(text).size() || value == 0)
            return fallback;
        return value;
    } catch (...) {
        return fallback;
    }
}

} // namespace

Tuning Tuning::fromEnvironment() {
    Tuning t;
    t.gbBytes = envNumber("HALVO_ENGINE_GB_BYTES", t.gbBytes);
    t.mbBytes = envNumber("HALVO_ENGINE_MB_BYTES", t.mbBytes);
    // The heartbeat default is 0, so when the variable is unset or invalid the result stays 0,
    // meaning the scheduler's period is used.
    t.heartbeat = std::chrono::milliseconds(envNumber("HALVO_ENGINE_HEARTBEAT_MS", t.heartbeat.count()));
    t.reconnect = std::chrono::milliseconds(envNumber("HALVO_ENGINE_RECONNECT_MS", t.reconnect.count()));
    const char *pace = std::getenv("HALVO_ENGINE_FREEUP_PACE_MS");
    if (pace != nullptr && *pace != '\0')
        t.freeUpPace = std::chrono::milliseconds(envNumber("HALVO_ENGINE_FREEUP_PACE_MS", 0));
    // A result of 0 keeps the calendar-month periods in netflowPeriodOf.
    t.netflowPeriod = std::chrono::seconds(envNumber("HALVO_ENGINE_NETFLOW_PERIOD_S", 0));
    return t;
}

} // namespace nodecore
