#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace nodecore {

// Holds a stream of bytes to a rate: every transfer of one direction takes its bytes from
// the same limiter, so the direction as a whole keeps to the limit. A rate of 0 is no limit.
// The limiter keeps a virtual clock of when the bytes granted so far may have passed; a
// caller that is ahead of it sleeps (a short burst is allowed, so small reads do not
// stall).
class RateLimiter {
public:
    void setRate(std::uint64_t bytesPerSecond);
    std::uint64_t rate() const { return _rate.load(); }

    // Waits until `bytes` may pass. Returns false without waiting out the whole delay when
    // `cancelled` becomes true.
    bool acquire(std::uint64_t bytes, const std::atomic<bool> *cancelled = nullptr);

private:
    using Clock = std::chrono::steady_clock;
    std::atomic<std::uint64_t> _rate{0};
    std::mutex _mutex;
    Clock::time_point _next{};
};

// Counts the bytes of one direction against a volume cap (0 = no cap).
class VolumeMeter {
public:
    void setCap(std::uint64_t bytes) { _cap.store(bytes); }
    void setUsed(std::uint64_t bytes) { _used.store(bytes); }
    std::uint64_t used() const { return _used.load(); }
    std::uint64_t cap() const { return _cap.load(); }

    // Counts `bytes`; false when they would go beyond the cap (nothing is counted then).
    bool take(std::uint64_t bytes);
    // Bytes that may still pass (the largest value when there is no cap).
    std::uint64_t remaining() const;

private:
    std::atomic<std::uint64_t> _cap{0};
    std::atomic<std::uint64_t> _used{0};
};

} // namespace nodecore
