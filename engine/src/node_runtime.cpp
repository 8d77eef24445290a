#include "node_runtime.h"

#include "atomic_file.h"

#include <nlohmann/json.hpp>

namespace nodecore {

void NodeRuntime::applyLimits() {
    up.setRate(static_cast<std::uint64_t>(config.bandwidthUp) * tuning.mbBytes);
    down.setRate(static_cast<std::uint64_t>(config.bandwidthDown) * tuning.mbBytes);
    upMeter.setCap(static_cast<std::uint64_t>(config.netflowUp) * tuning.gbBytes);
    downMeter.setCap(static_cast<std::uint64_t>(config.netflowDown) * tuning.gbBytes);
    std::string text;
    if (readFile(repo / netflowFile, text)) {
        const nlohmann::json counts = nlohmann::json::parse(text, nullptr, false);
        if (counts.is_object()) {
            if (counts.contains("up") && counts["up"].is_number_unsigned())
                upMeter.setUsed(counts["up"].get<std::uint64_t>());
            if (counts.contains("down") && counts["down"].is_number_unsigned())
                downMeter.setUsed(counts["down"].get<std::uint64_t>());
        }
    }
}

void NodeRuntime::saveNetflow() {
    nlohmann::ordered_json counts;
    counts["up"] = upMeter.used();
    counts["down"] = downMeter.used();
    std::lock_guard lock(_saveMutex);
    const std::string why = writeFileAtomically(repo / netflowFile, counts.dump() + "\n");
    if (!why.empty() && log != nullptr)
        log->warning("cannot keep the traffic counters: " + why);
}

} // namespace nodecore
