/*
 * Turns the configuration's bandwidth and traffic figures into byte limits, and keeps the current
 * period's traffic counters in a JSON file in the repository so that a restart resumes them.
 * applyLimits sets the rates and caps, fixes the current period, and then loads the counts that
 * belong to it. rollNetflowPeriod compares the period of the current time with the stored one and
 * zeroes both counters when it changes. saveNetflow writes the period and both counts in one
 * atomic write. The period text has its own mutex and the file write another, so concurrent saves
 * do not interleave.
 */
#include "node_runtime.h"

#include "atomic_file.h"
#include "json_limits.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace nodecore {

namespace {
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

void NodeRuntime::applyLimits() {
    // Example: a Bandwidth of 5 with the default mbBytes of 2^20 gives 5,242,880 bytes per second.
    // The value is widened to 64 bits before the multiply, and 0 stays 0, which the limiter reads
    // as no limit.
    up.setRate(static_cast<std::uint64_t>(config.bandwidthUp) * tuning.mbBytes);
    down.setRate(static_cast<std::uint64_t>(config.bandwidthDown) * tuning.mbBytes);
    upMeter.setCap(static_cast<std::uint64_t>(config.netflowUp) * tuning.gbBytes);
    downMeter.setCap(static_cast<std::uint64_t>(config.netflowDown) * tuning.gbBytes);
    {
        std::lock_guard lock(_periodMutex);
        // The period is fixed before the file is read, so the stored period is compared with the
        // period of the current time.
        _netflowPeriod = netflowPeriodOf(nowSeconds());
    }
    // Both counters start at 0, so a missing, unreadable or out-of-period file leaves no traffic
    // counted.
    upMeter.setUsed(0);
    downMeter.setUsed(0);
    std::string text;
    if (readFile(repo / netflowFile, text)) {
        const nlohmann::json counts = parseOutsideJson(text);
        // Counts of an earlier period are not carried over; a file without a period (kept
        // before periods were recorded) counts for the current one.
        const bool current =
            counts.is_object() && (!counts.contains("period") || counts["period"] == _netflowPeriod);
        if (current) {
            // A count that is not an unsigned whole number (negative, fractional or text) is
            // ignored, and its counter stays at 0.
            if (counts.contains("up") && counts["up"].is_number_unsigned())
                upMeter.setUsed(counts["up"].get<std::uint64_t>());
            if (counts.contains("down") && counts["down"].is_number_unsigned())
                downMeter.setUsed(counts["down"].get<std::uint64_t>());
        }
    }
}

std::string NodeRuntime::netflowPeriodOf(std::int64_t unixSeconds) const {
    // Short periods are numbered from the epoch. With a period of 3600 s, times 7200 and 10799
    // both give "2", and 10800 gives "3".
    if (tuning.netflowPeriod.count() > 0)
        return std::to_string(unixSeconds / tuning.netflowPeriod.count());
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &t);
#else
    gmtime_r(&t, &utc);
#endif
    char text[16];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. Sixteen bytes hold
    // the seven characters and the terminator with room to spare.
    std::snprintf(text, sizeof text, "%04d-%02d", utc.tm_year + 1900, utc.tm_mon + 1);
    return text;
}

void NodeRuntime::rollNetflowPeriod() {
    const std::string period = netflowPeriodOf(nowSeconds());
    {
        std::lock_guard lock(_periodMutex);
        // The check and the update happen under one lock, so only one caller sees the change, and
        // the counters are zeroed and the log written once per period.
        if (period == _netflowPeriod)
            return;
        _netflowPeriod = period;
    }
    upMeter.setUsed(0);
    downMeter.setUsed(0);
    if (log != nullptr)
        log->info("a new traffic period begins: " + period);
    // Saved at once so the file records the new period with zero counts.
    saveNetflow();
}

void NodeRuntime::saveNetflow() {
    nlohmann::ordered_json counts;
    {
        std::lock_guard lock(_periodMutex);
        counts["period"] = _netflowPeriod;
    }
    counts["up"] = upMeter.used();
    counts["down"] = downMeter.used();
    std::lock_guard lock(_saveMutex);
    // The whole JSON replaces the file in one write. A non-empty result is taken as the reason the
    // write failed.
    const std::string why = writeFileAtomically(repo / netflowFile, counts.dump() + "\n");
    if (!why.empty() && log != nullptr)
        log->warning("cannot keep the traffic counters: " + why);
}

} // namespace nodecore
