/*
 * Fetches a list of access-point addresses and times a GET of each one's /ping at once on one curl
 * multi handle. The check validates the endpoint, gets the list through HttpClient::getJson, pulls
 * out the names, clamps the limit and hands them to measure, whose result lines up with the names
 * by index.
 */
#include "locators.h"

#include "codes.h"
#include "http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nodecore {

namespace {

bool isHttpUrl(const std::string &url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The access points named by the list reply: {"list": [{"locator": ...}, ...]} or a bare list.
std::vector<std::string> namesOf(const nlohmann::json &data) {
    // A bare array is the list itself; an object must hold it under "list", and one without that
    // key yields no names.
    const nlohmann::json *list = &data;
    if (data.is_object()) {
        const auto it = data.find("list");
        if (it == data.end())
            return {};
        list = &*it;
    }
    std::vector<std::string> out;
    if (!list->is_array())
        return out;
    // Entries that are neither a string nor an object with a string "locator" are skipped.
    for (const auto &entry : *list) {
        if (entry.is_string())
            out.push_back(entry.get<std::string>());
        else if (entry.is_object() && entry.contains("locator") && entry["locator"].is_string())
            out.push_back(entry["locator"].get<std::string>());
    }
    return out;
}

// Write callback that drops the ping body; returning size * count tells curl every byte was taken,
// so the transfer goes on.
size_t discard(char *, size_t size, size_t count, void *) {
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};

// Times GET <locator>/ping for every locator at once on one multi handle.
std::vector<long long> measure(const std::vector<std::string> &locators, std::chrono::milliseconds limit) {
    // Each slot starts unreachable, and only a finished 200 answer overwrites it, so a failed
    // multi or easy init leaves 9999 there.
    std::vector<long long> out(locators.size(), Locators::unreachableLatency);
    CURLM *multi = curl_multi_init();
    if (multi == nullptr)
        return out;
    std::vector<std::unique_ptr<CURL, EasyDeleter>> handles;
    std::vector<std::string> urls;
    urls.reserve(locators.size());
    for (size_t i = 0; i < locators.size(); ++i) {
        std::string base = locators[i];
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        urls.push_back(base + "/ping");
        // A slot is pushed for each locator, even one skipped below, so handles and urls stay
        // indexed like out.
        handles.emplace_back(nullptr);
        if (!isHttpUrl(locators[i]))
            continue;
        CURL *easy = curl_easy_init();
        if (easy == nullptr)
            continue;
        handles.back().reset(easy);
        curl_easy_setopt(easy, CURLOPT_URL, urls.back().c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        // The locator's index travels with its handle, so a finished transfer finds its own slot.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void *>(i));
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_multi_add_handle(multi, easy);
    }
    int running = 0;
    do {
        curl_multi_perform(multi, &running);
        int msgs = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &msgs)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            void *priv = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            const size_t index = reinterpret_cast<size_t>(priv);
            long status = 0;
            double seconds = 0;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(msg->easy_handle, CURLINFO_TOTAL_TIME, &seconds);
            // A time of 0.0004 s rounds to 0 ms and is raised to 1, so a reachable point never
            // reports 0.
            if (msg->data.result == CURLE_OK && status == 200 && index < out.size())
                out[index] = std::max<long long>(1, std::llround(seconds * 1000.0));
        }
        // Waits up to 100 ms for activity rather than spinning on perform.
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    } while (running > 0);
    // Each easy handle is detached from the multi handle before the unique_ptrs clean it up.
    for (auto &h : handles)
        if (h)
            curl_multi_remove_handle(multi, h.get());
    handles.clear();
    curl_multi_cleanup(multi);
    return out;
}

} // namespace

Outcome Locators::check(const std::string &endpoint, std::vector<LocatorLatency> &out,
                        std::chrono::milliseconds limit) {
    if (!isHttpUrl(endpoint))
        return {RequestInvalid, "endpoint must be an http or https address"};
    const ApiResult list = HttpClient::getJson(endpoint, {}, std::chrono::seconds(15));
    if (!list.ok)
        return {WebServerError, "cannot fetch the access points: " + list.msg};
    const std::vector<std::string> names = namesOf(list.data);
    HttpClient::globalInit();
    const std::vector<long long> latencies =
        measure(names, std::clamp(limit, Locators::minPingTimeout, Locators::maxPingTimeout));
    out.clear();
    for (size_t i = 0; i < names.size(); ++i)
        out.push_back({names[i], latencies[i]});
    return {};
}

} // namespace nodecore
