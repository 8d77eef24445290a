/*
 * Implements the two traffic controls. RateLimiter spaces byte grants along a virtual clock, and
 * VolumeMeter counts bytes against a cap with atomic compare-and-swap. acquire reserves its slot
 * under the mutex, then sleeps outside it in short slices so that cancellation is noticed. setRate
 * restarts the virtual clock at the current time.
 */
#include "throttle.h"

#include <limits>
#include <thread>

namespace nodecore {

namespace {
// How far the limiter lets a caller run ahead of the rate: 20 ms worth of bytes.
constexpr auto burst = std::chrono::milliseconds(20);
constexpr auto slice = std::chrono::milliseconds(20);
} // namespace

void RateLimiter::setRate(std::uint64_t bytesPerSecond) {
    std::lock_guard lock(_mutex);
    _rate.store(bytesPerSecond);
    // Restarting the virtual clock drops any backlog built up at the old rate.
    _next = Clock::now();
}

bool RateLimiter::acquire(std::uint64_t bytes, const std::atomic<bool> *cancelled) {
    // No limit costs one atomic read per chunk, no lock.
    if (_rate.load(std::memory_order_relaxed) == 0)
        return true;
    Clock::time_point due;
    {
        std::lock_guard lock(_mutex);
        const std::uint64_t rate = _rate.load();
        // The rate is read again under the lock, because setRate may have changed it since the
        // unlocked check.
        if (rate == 0)
            return true;
        const auto now = Clock::now();
        // After idle time the clock is pulled forward to at most 20 ms in the past, so a pause
        // never earns more than one burst of credit.
        if (_next < now - burst)
            _next = now - burst;
        // Example: 1 MiB at a rate of 2^20 bytes per second costs one second on the virtual clock.
        const auto cost = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(bytes) / static_cast<double>(rate)));
        _next += cost;
        // The caller may go once it is within 20 ms of its slot; that margin is the allowed burst.
        due = _next - burst;
    }
    while (Clock::now() < due) {
        if (cancelled != nullptr && cancelled->load())
            return false;
        const auto left = due - Clock::now();
        // Each sleep lasts at most 20 ms, so a cancellation is seen within one slice.
        std::this_thread::sleep_for(left < slice ? left : Clock::duration(slice));
    }
    return true;
}

bool VolumeMeter::take(std::uint64_t bytes) {
    const std::uint64_t cap = _cap.load();
    std::uint64_t used = _used.load();
    do {
        // The cap is checked on every retry against the freshly loaded used value, so two racing
        // takes cannot together pass the cap.
        if (cap != 0 && used + bytes > cap)
            return false;
    } while (!_used.compare_exchange_weak(used, used + bytes));
    return true;
}

std::uint64_t VolumeMeter::remaining() const {
    const std::uint64_t cap = _cap.load();
    if (cap == 0)
        return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t used = _used.load();
    // Used can exceed the cap after setCap lowers it or setUsed restores a larger count; that case
    // gives 0 rather than a wrapped value.
    return used >= cap ? 0 : cap - used;
}

} // namespace nodecore
