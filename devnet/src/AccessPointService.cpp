// The access points (locators): latency probe with an artificial delay, the way to the
// scheduler, and the content store (node content and installers, with ranges; installers also
// under their web address).
#include "Devnet.h"

#include <chrono>
#include <thread>

namespace devnet {

namespace {

// Looks the access point up and waits its delay; false (503 or 504 answered) when it is unknown,
// down or silent.
bool arrive(Devnet &d, const std::string &name, httplib::Response &res, Locator &out) {
    {
        std::lock_guard lock(d.state.mutex);
        const Locator *l = d.state.locator(name);
        if (!l) {
            res.status = 404;
            res.set_content("no such access point", "text/plain; charset=utf-8");
            return false;
        }
        out = *l;
    }
    const int holdMs = out.silent && out.delayMs == 0 ? 30000 : out.delayMs;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
    while (!d.stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (out.silent) {
        replyErr(res, 1005, "access point did not answer", 504);
        return false;
    }
    if (out.down) {
        replyErr(res, 1005, "Scheduler not found", 503);
        return false;
    }
    return true;
}

// Streams an item of the content store (or 404), honouring a byte range.
void serveItem(Devnet &d, const ContentItem *item, const httplib::Request &req, httplib::Response &res) {
    if (!item) {
        res.status = 404;
        res.set_content("no such content", "text/plain; charset=utf-8");
        return;
    }
    for (const auto &[first, last] : req.ranges) {
        if (first >= 0 && static_cast<uint64_t>(first) >= item->size) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(item->size));
            res.set_content("range not satisfiable", "text/plain; charset=utf-8");
            return;
        }
    }
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("ETag", "\"" + d.catalogue.sha256(*item) + "\"");
    const std::string seed = item->seed;
    res.set_content_provider(item->size, "application/octet-stream",
                             [seed](size_t offset, size_t length, httplib::DataSink &sink) {
                                 const size_t n = std::min<size_t>(length, 64 * 1024);
                                 std::string buf(n, '\0');
                                 Catalogue::fill(seed, offset, n, buf.data());
                                 return sink.write(buf.data(), n);
                             });
}

} // namespace

void registerAccessPoints(Devnet &d) {
    d.on("GET", R"(/ap/([A-Za-z0-9-]+)/ping)", [&d](const httplib::Request &req, httplib::Response &res) {
        Locator l;
        if (arrive(d, req.matches[1], res, l))
            replyOk(res, json{{"name", l.name}, {"area", l.area}, {"ts", unixMillis()}});
    });

    d.on(
        "GET", R"(/ap/([A-Za-z0-9-]+)/scheduler)", [&d](const httplib::Request &req, httplib::Response &res) {
            Locator l;
            if (arrive(d, req.matches[1], res, l))
                replyOk(res, json{{"scheduler_url", d.base() + "/scheduler/" + l.area}, {"area_id", l.area}});
        });

    d.on("GET", R"(/ap/([A-Za-z0-9-]+)/content/([A-Za-z0-9]+))",
         [&d](const httplib::Request &req, httplib::Response &res) {
             {
                 std::lock_guard lock(d.state.mutex);
                 const Locator *l = d.state.locator(req.matches[1]);
                 if (!l || l->down) {
                     res.status = l ? 503 : 404;
                     res.set_content(l ? "access point down" : "no such access point",
                                     "text/plain; charset=utf-8");
                     return;
                 }
             }
             serveItem(d, d.catalogue.find(req.matches[2]), req, res);
         });

    // The installer's web address (what a browser opens when the engine cannot download it):
    // the file of a published release for the platform its name says.
    d.on("GET", R"(/web/download/([0-9A-Za-z.-]+)_halvo\.(exe|deb))",
         [&d](const httplib::Request &req, httplib::Response &res) {
             const std::string version = req.matches[1];
             const std::string platform = req.matches[2] == "deb" ? "linux" : "windows";
             const ContentItem *found = nullptr;
             for (const ContentItem *item : d.catalogue.installers())
                 if (item->version == version && item->platform == platform)
                     found = item;
             if (found)
                 res.set_header("Content-Disposition",
                                "attachment; filename=\"" + installerFile(version, platform) + "\"");
             serveItem(d, found, req, res);
         });
}

} // namespace devnet
