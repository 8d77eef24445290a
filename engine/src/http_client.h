#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nodecore {

class RateLimiter;
class VolumeMeter;

// Every transfer has a time-out, so a stalled server never holds a thread for good.
constexpr auto defaultTransferTimeout = std::chrono::seconds(60);
constexpr auto defaultConnectTimeout = std::chrono::seconds(10);

struct HttpResult {
    long status = 0;    // HTTP status; 0 when no answer came
    std::string body;   // the body (for calls that keep it)
    std::string error;  // transport error, empty when an answer came
    double seconds = 0; // wall time of the request
    bool transported() const { return error.empty() && status != 0; }
};

// A request of the scheduler protocol: JSON in, JSON out. `ok` when the transport worked,
// the status was 200 and the body was a JSON object with "code" 0; otherwise `err`/`msg`
// say why (the server's refusal or a transport failure).
struct ApiResult {
    bool ok = false;
    long status = 0;
    int err = 0;
    std::string msg;
    nlohmann::json data;
};

struct Transfer {
    std::chrono::milliseconds timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(defaultTransferTimeout);
    const std::atomic<bool> *cancelled = nullptr;
    RateLimiter *limiter = nullptr; // holds the transfer to a rate
    VolumeMeter *meter = nullptr;   // counts it against a volume cap; the transfer stops at the cap
    std::uint64_t maxBytes = 0;     // a download larger than this fails (0 = any size)
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

class HttpClient {
public:
    static void globalInit();

    static HttpResult get(const std::string &url, std::chrono::milliseconds timeout,
                          const std::vector<std::string> &headers = {},
                          const std::atomic<bool> *cancelled = nullptr);
    // JSON calls; `cancelled`, when given, ends a call early once it becomes true.
    static ApiResult getJson(const std::string &url, const std::string &bearer = {},
                             std::chrono::milliseconds timeout = std::chrono::seconds(15),
                             const std::atomic<bool> *cancelled = nullptr);
    static ApiResult postJson(const std::string &url, const nlohmann::json &body,
                              const std::string &bearer = {},
                              std::chrono::milliseconds timeout = std::chrono::seconds(15),
                              const std::atomic<bool> *cancelled = nullptr);

    // Streams the body of GET `url` into `file` (appending from `offset` with a Range request
    // when `offset` > 0). The result's status is that of the answer.
    static HttpResult download(const std::string &url, const std::filesystem::path &file,
                               std::uint64_t offset, const Transfer &transfer);
    // PUTs the bytes of `file` to `url`; the result keeps the answer's body.
    static HttpResult upload(const std::string &url, const std::filesystem::path &file,
                             const std::string &bearer, const Transfer &transfer);
};

// The reply of the scheduler protocol for a finished request.
ApiResult toApiResult(const HttpResult &http);

} // namespace nodecore
