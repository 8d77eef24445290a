#pragma once

#include "Util.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace devnet {

// One injected fault: which requests it hits and what they get instead of the normal answer.
struct Fault {
    int id = 0;
    std::string path; // request path without query; "*" = every path outside /control
    std::string method;
    std::string param;          // "name=value": only requests whose query holds that parameter; "" = any
    int count = 0;              // requests left; 0 = until cleared
    std::string kind = "reply"; // reply, drop, hang, huge, passthrough, throttle, corrupt
    int status = 200;
    std::string body;
    std::string contentType;
    int delayMs = 0;
    uint64_t size = 100ULL * 1024 * 1024;
    int chunks = 0;
    bool noLength = false;
    std::string charset;        // latin1, none, utf-8
    uint64_t rate = 200 * 1000; // throttle: request body bytes read per second
    uint64_t stallAfter = 0;    // throttle: read no more after this many body bytes (0 = never)

    static std::optional<Fault> fromJson(const json &j, std::string &error);
    json toJson() const;
};

// The fault rules, and the server hooks that apply them (rules or the X-Devnet-Fault header).
class Faults {
public:
    explicit Faults(const std::atomic<bool> &stopping) : _stopping(stopping) {}

    int add(Fault fault);
    void clear();
    json list() const;
    // Installs the hook that answers faulted requests before any service sees them.
    void install(httplib::Server &server);
    // Called by every service after it answered: reshapes the answer of a "passthrough" fault.
    void afterHandler(httplib::Response &res);
    // Reads the body of a request whose route reads its own body into `into` (its body, or its
    // multipart files), paced by the request's "throttle" fault when it has one. False when the
    // reading was cut off (a stall, a stop or a broken connection).
    // The bytes of the multipart part named `spillPart` go to `spill` instead of `into` (its
    // entry in `into.files` keeps the part's name and file name, with no content); `spill`
    // answering false cuts the reading off.
    using Spill = std::function<bool(const char *data, size_t size)>;
    bool readBody(const httplib::Request &req, const httplib::ContentReader &reader, httplib::Request &into,
                  const std::string &spillPart = {}, const Spill &spill = {});

private:
    std::optional<Fault> take(const httplib::Request &req);
    bool apply(const Fault &fault, httplib::Response &res);
    void shape(const Fault &fault, httplib::Response &res, std::string contentType);
    void shapeStreamed(const Fault &fault, httplib::Response &res, const std::string &type);
    void corrupt(httplib::Response &res);
    void sleepFor(int ms) const;

    const std::atomic<bool> &_stopping;
    mutable std::mutex _mutex;
    std::vector<Fault> _rules;
    int _nextId = 1;
};

} // namespace devnet
