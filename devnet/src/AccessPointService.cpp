// The access points (locators): latency probe with an artificial delay, the way to the
// scheduler, and the content store (node content and installers, with ranges).
#include "Devnet.h"

#include <chrono>
#include <thread>

namespace devnet {

namespace {

// Looks the access point up and waits its delay; false (503 answered) when it is unknown or down.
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
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(out.delayMs);
    while (!d.stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (out.down) {
        replyErr(res, 1005, "Scheduler not found", 503);
        return false;
    }
    return true;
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
             const ContentItem *item = d.catalogue.find(req.matches[2]);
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
             const std::string cid = item->cid;
             res.set_content_provider(item->size, "application/octet-stream",
                                      [cid](size_t offset, size_t length, httplib::DataSink &sink) {
                                          const size_t n = std::min<size_t>(length, 64 * 1024);
                                          std::string buf(n, '\0');
                                          Catalogue::fill(cid, offset, n, buf.data());
                                          return sink.write(buf.data(), n);
                                      });
         });
}

} // namespace devnet
