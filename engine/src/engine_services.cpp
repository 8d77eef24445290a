// The engine's methods for disk-space releases, access points and downloads.
#include "engine.h"

#include "locators.h"

namespace nodecore {

// Asks the daemon for the release state; a failed outcome becomes the reply as it is, and only on
// success is the JSON {"nextTime": n} built, with n left at 0 when the daemon does not set it.
Reply Engine::stateFreeUpDisk(const ojson &) {
    std::int64_t nextTime = 0;
    const Outcome o = _daemon.stateFreeUpDisk(nextTime);
    if (!o.ok())
        return fromOutcome(o);
    ojson data;
    data["nextTime"] = nextTime;
    return Reply{Ok, "success", data.dump()};
}

Reply Engine::reqFreeUpDisk(const ojson &params) {
    // The "size" parameter goes to the daemon as an integer and the daemon's outcome is turned
    // straight into the reply.
    return fromOutcome(_daemon.reqFreeUpDisk(integerParam(params, "size")));
}

Reply Engine::checkLocators(const ojson &params) {
    const std::string endpoint = textParam(params, "endpoint");
    // The time each access point has to answer: "timeout_ms" when given, else the default.
    auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(Locators::pingTimeout);
    if (params.contains("timeout_ms"))
        limit = std::chrono::milliseconds(integerParam(params, "timeout_ms"));
    std::vector<LocatorLatency> list;
    const Outcome o = Locators::check(endpoint, list, limit);
    if (!o.ok())
        return fromOutcome(o);
    ojson data = ojson::array();
    for (const LocatorLatency &l : list) {
        ojson entry;
        entry["locator"] = l.locator;
        entry["timeout"] = l.timeout;
        data.push_back(entry);
    }
    // The replace handler writes invalid UTF-8 in a locator string as a replacement character
    // instead of letting dump() throw.
    return Reply{Ok, "success", data.dump(-1, ' ', false, ojson::error_handler_t::replace)};
}

Reply Engine::downloadFile(const ojson &params) {
    return fromOutcome(_downloads.start(textParam(params, "cid"), textParam(params, "download_path"),
                                        textParam(params, "locator_url")));
}

// The JSON body is built before the lookup result is checked, so every case carries it; an unknown
// path reports the default-constructed sizes and status "failed".
Reply Engine::downloadProgress(const ojson &params) {
    const std::string path = textParam(params, "file_path");
    DownloadProgress p;
    const bool known = _downloads.progress(path, p);
    ojson data;
    data["total_size"] = p.total;
    data["done_size"] = p.done;
    data["status"] = known ? p.status : std::string("failed");
    const std::string text = data.dump();
    if (!known)
        return Reply{DownloadFileFailed, "no download of " + path, text};
    if (p.status == "failed")
        return Reply{Ok, "download failed: " + p.error, text};
    return Reply{Ok, "success", text};
}

Reply Engine::downloadCancel(const ojson &params) {
    return fromOutcome(_downloads.cancel(textParam(params, "file_path")));
}

} // namespace nodecore
