#pragma once

#include <chrono>
#include <cstdint>

namespace nodecore {

// The engine's units and periods. Each has a production value; tests shrink them through
// environment variables read when the daemon starts, so that a "gigabyte" of storage or a
// day between releases fits into a test run:
//   HALVO_ENGINE_GB_BYTES         bytes in a gigabyte of Storage.StorageGB and Netflow (2^30)
//   HALVO_ENGINE_MB_BYTES         bytes in a megabyte of the Bandwidth limits (2^20)
//   HALVO_ENGINE_HEARTBEAT_MS     period of the heartbeat (the scheduler's own period)
//   HALVO_ENGINE_RECONNECT_MS     wait before asking the access point again (2000)
//   HALVO_ENGINE_FREEUP_PACE_MS   pause after each item deleted by a release (0)
//   HALVO_ENGINE_NETFLOW_PERIOD_S length of a traffic period in seconds (0: the calendar month)
struct Tuning {
    std::uint64_t gbBytes = std::uint64_t(1) << 30;
    std::uint64_t mbBytes = std::uint64_t(1) << 20;
    std::chrono::milliseconds heartbeat{0}; // 0: the period the scheduler asks for
    std::chrono::milliseconds reconnect{2000};
    std::chrono::milliseconds freeUpPace{0};
    std::chrono::seconds netflowPeriod{0}; // 0: the calendar month (UTC)

    static Tuning fromEnvironment();
};

// One day between two releases of disk space.
constexpr std::int64_t freeUpIntervalSeconds = 24 * 60 * 60;

} // namespace nodecore
