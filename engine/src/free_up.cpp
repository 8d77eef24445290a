/*
 * Runs releases of disk space: request() first asks the scheduler for approval, then deletes up to
 * the requested size on one background thread, while state() reports whether a release is running
 * here or at the scheduler and, if not, when the next one is allowed. The atomic _running flag is
 * shared by the callers and the worker thread, which clears it as its last step. _threadMutex
 * keeps request() and join() from using the thread object at the same time. The destructor joins,
 * so the worker, which captures this, never outlives the object.
 */
#include "free_up.h"

#include "codes.h"
#include "json_limits.h"
#include "node_runtime.h"
#include "session.h"

#include <limits>

namespace nodecore {

namespace {
// The same text is returned by request() and state() whenever a release is under way.
const char *const inProgressText = "Free up disk space task is in progress";
}

FreeUp::~FreeUp() {
    join();
}

void FreeUp::join() {
    std::lock_guard lock(_threadMutex);
    if (_thread.joinable())
        _thread.join();
}

Outcome FreeUp::request(std::int64_t sizeGB) {
    // A quick check that spares a scheduler call; the compare-exchange below is what decides when
    // two requests race.
    if (_running)
        return {FreeUpDiskInProgress, inProgressText};
    nlohmann::json body;
    body["node_id"] = _session.status().nodeId;
    body["size"] = sizeGB;
    const ApiResult r = _session.schedulerPost("/free_up", body);
    // A refusal arrives as HTTP 200 with a non-zero code and the scheduler's msg; any other
    // failure is wrapped with the transport or status text.
    if (!r.ok) {
        // The scheduler's own refusal (a release less than a day ago) is passed on as it is.
        if (r.status == 200 && !r.msg.empty())
            return {ReqFreeUpDiskError, r.msg};
        return {ReqFreeUpDiskError, "Request disk free error, due to scheduler error: " + r.msg};
    }
    bool expected = false;
    // Only one caller can turn the flag from false to true, so a second request that passed the
    // first check gets the in-progress answer even though the scheduler has approved it.
    if (!_running.compare_exchange_strong(expected, true))
        return {FreeUpDiskInProgress, inProgressText};
    std::lock_guard lock(_threadMutex);
    if (_thread.joinable())
        _thread.join(); // the thread of the previous release has ended
    // Saturates instead of overflowing: any sizeGB at or above max/gbBytes becomes the largest
    // byte count, meaning "all stored content"; a negative sizeGB converts to a huge unsigned
    // value and also lands here.
    const std::uint64_t maxGB = std::numeric_limits<std::uint64_t>::max() / _rt.tuning.gbBytes;
    const std::uint64_t bytes = static_cast<std::uint64_t>(sizeGB) >= maxGB
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(sizeGB) * _rt.tuning.gbBytes;
    _rt.log->info("release of " + std::to_string(sizeGB) + " GB started");
    // The lambda captures this and the byte count; the store is told to stop early through
    // _rt.stopping, and _running is cleared only after the log line, so state() still says in
    // progress until then.
    _thread = std::thread([this, bytes] {
        const std::uint64_t freed = _rt.store.removeUpTo(bytes, _rt.tuning.freeUpPace, _rt.stopping);
        _rt.log->info("release finished: " + std::to_string(freed) + " bytes freed");
        _running = false;
    });
    return {};
}

Outcome FreeUp::state(std::int64_t &nextTime) {
    // While a release runs here, the scheduler is not asked.
    if (_running)
        return {FreeUpDiskInProgress, inProgressText};
    const ApiResult r = _session.schedulerGet("/free_up_state?node_id=" + _session.status().nodeId);
    if (!r.ok)
        return {StateFreeUpDiskError, "State free up disk error, due to scheduler error: " + r.msg};
    // Only a boolean true under "in_progress" counts; a missing or non-boolean field is read as
    // not running.
    if (r.data.contains("in_progress") && r.data["in_progress"].is_boolean() &&
        r.data["in_progress"].get<bool>())
        return {FreeUpDiskInProgress, inProgressText};
    // nextTime stays 0 when "next_time" is missing, is not an integer, or wholeNumber yields no
    // value.
    nextTime = 0;
    if (r.data.contains("next_time") && r.data["next_time"].is_number_integer())
        nextTime = wholeNumber<std::int64_t>(r.data["next_time"]).value_or(0);
    return {};
}

} // namespace nodecore
