#include "http_client.h"
#include "json_limits.h"
#include "paths.h"

#include "throttle.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace nodecore {

namespace {

constexpr size_t maxErrorBody = 64 * 1024;

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::FILE *openFile(const fs::path &path, const char *mode) {
#if defined(_WIN32)
    std::wstring wmode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

CurlPtr makeHandle(const std::string &url, std::chrono::milliseconds timeout) {
    HttpClient::globalInit();
    CurlPtr curl(curl_easy_init());
    if (!curl)
        return curl;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(
        curl.get(), CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::min<long long>(
            timeout.count(),
            std::chrono::duration_cast<std::chrono::milliseconds>(defaultConnectTimeout).count())));
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    return curl;
}

size_t collect(char *data, size_t size, size_t count, void *user) {
    auto *out = static_cast<std::string *>(user);
    const size_t n = size * count;
    if (out->size() + n > 8 * 1024 * 1024)
        return 0; // no reply of this protocol is that large
    out->append(data, n);
    return n;
}

HttpResult perform(CURL *curl, std::string *body) {
    HttpResult result;
    if (body != nullptr) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &result.seconds);
    if (rc != CURLE_OK) {
        result.error = curl_easy_strerror(rc);
        if (result.error.empty())
            result.error = "transfer failed";
    }
    if (body != nullptr)
        result.body = std::move(*body);
    return result;
}

ListPtr headerList(const std::vector<std::string> &headers) {
    curl_slist *list = nullptr;
    for (const std::string &h : headers)
        list = curl_slist_append(list, h.c_str());
    return ListPtr(list);
}

// curl's largest upload buffer.
constexpr long uploadBuffer = 2L << 20;

// State shared with the callbacks of one streamed transfer.
struct Stream {
    CURL *curl = nullptr;
    std::FILE *file = nullptr;
    const Transfer *transfer = nullptr;
    std::uint64_t offset = 0; // bytes already in the file before this transfer
    std::uint64_t moved = 0;  // bytes moved by this transfer
    std::uint64_t total = 0;  // expected size, when known
    std::string errorBody;    // the body of a refusal
    std::string why;          // why the transfer was stopped by us
};

bool passes(Stream &s, size_t n) {
    const Transfer &t = *s.transfer;
    if (t.cancelled != nullptr && t.cancelled->load()) {
        s.why = "cancelled";
        return false;
    }
    if (t.maxBytes != 0 && s.offset + s.moved + n > t.maxBytes) {
        s.why = "larger than expected";
        return false;
    }
    if (t.meter != nullptr && !t.meter->take(n)) {
        s.why = "traffic limit reached";
        return false;
    }
    if (t.limiter != nullptr && !t.limiter->acquire(n, t.cancelled)) {
        s.why = "cancelled";
        return false;
    }
    return true;
}

size_t writeToFile(char *data, size_t size, size_t count, void *user) {
    auto &s = *static_cast<Stream *>(user);
    const size_t n = size * count;
    long status = 0;
    curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 && status != 206) {
        if (s.errorBody.size() < maxErrorBody)
            s.errorBody.append(data, std::min(n, maxErrorBody - s.errorBody.size()));
        return n;
    }
    if (s.total == 0) {
        curl_off_t length = -1;
        curl_easy_getinfo(s.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0)
            s.total = s.offset + static_cast<std::uint64_t>(length);
    }
    if (!passes(s, n))
        return 0;
    if (std::fwrite(data, 1, n, s.file) != n) {
        s.why = "cannot write the file";
        return 0;
    }
    s.moved += n;
    if (s.transfer->progress)
        s.transfer->progress(s.offset + s.moved, s.total);
    return n;
}

// The most an upload reads and sends at a time: large pieces with no rate (a few system calls
// per megabyte), about 20 ms worth under a rate, so a throttled upload stays smooth.
size_t uploadPiece(const Transfer &t, size_t room) {
    const std::uint64_t rate = t.limiter != nullptr ? t.limiter->rate() : 0;
    if (rate == 0)
        return room;
    return static_cast<size_t>(std::min<std::uint64_t>(room, std::max<std::uint64_t>(rate / 50, 16u << 10)));
}

size_t readFromFile(char *data, size_t size, size_t count, void *user) {
    auto &s = *static_cast<Stream *>(user);
    const size_t n = std::fread(data, 1, uploadPiece(*s.transfer, size * count), s.file);
    if (n == 0)
        return 0;
    if (!passes(s, n))
        return CURL_READFUNC_ABORT;
    s.moved += n;
    if (s.transfer->progress)
        s.transfer->progress(s.moved, s.total);
    return n;
}

int checkCancel(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto &s = *static_cast<Stream *>(user);
    if (s.transfer->cancelled != nullptr && s.transfer->cancelled->load()) {
        s.why = "cancelled";
        return 1;
    }
    return 0;
}

void watchCancel(CURL *curl, Stream &s) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &s);
}

} // namespace

void HttpClient::globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResult HttpClient::get(const std::string &url, std::chrono::milliseconds timeout,
                           const std::vector<std::string> &headers, const std::atomic<bool> *cancelled) {
    CurlPtr curl = makeHandle(url, timeout);
    if (!curl)
        return HttpResult{0, {}, "cannot create a transfer", 0};
    ListPtr list = headerList(headers);
    if (list)
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    Transfer transfer;
    transfer.cancelled = cancelled;
    Stream s;
    s.transfer = &transfer;
    if (cancelled != nullptr)
        watchCancel(curl.get(), s);
    std::string body;
    return perform(curl.get(), &body);
}

ApiResult toApiResult(const HttpResult &http) {
    ApiResult out;
    out.status = http.status;
    if (!http.error.empty()) {
        out.msg = http.error;
        return out;
    }
    const nlohmann::json reply = parseOutsideJson(http.body);
    if (reply.is_object()) {
        if (const auto e = reply.find("err"); e != reply.end() && e->is_number_integer())
            out.err = e->get<int>();
        if (const auto m = reply.find("msg"); m != reply.end() && m->is_string())
            out.msg = m->get<std::string>();
    }
    if (http.status != 200) {
        if (out.msg.empty())
            out.msg = "HTTP status " + std::to_string(http.status);
        return out;
    }
    if (!reply.is_object()) {
        out.msg = "reply is not a JSON object";
        return out;
    }
    const auto code = reply.find("code");
    if (code == reply.end() || !code->is_number_integer() || code->get<int>() != 0) {
        if (out.msg.empty())
            out.msg = "request refused";
        return out;
    }
    out.ok = true;
    if (const auto d = reply.find("data"); d != reply.end())
        out.data = *d;
    else
        out.data = nlohmann::json::object();
    return out;
}

ApiResult HttpClient::getJson(const std::string &url, const std::string &bearer,
                              std::chrono::milliseconds timeout, const std::atomic<bool> *cancelled) {
    std::vector<std::string> headers;
    if (!bearer.empty())
        headers.push_back("Authorization: Bearer " + bearer);
    return toApiResult(get(url, timeout, headers, cancelled));
}

ApiResult HttpClient::postJson(const std::string &url, const nlohmann::json &body, const std::string &bearer,
                               std::chrono::milliseconds timeout, const std::atomic<bool> *cancelled) {
    CurlPtr curl = makeHandle(url, timeout);
    if (!curl)
        return toApiResult(HttpResult{0, {}, "cannot create a transfer", 0});
    std::vector<std::string> headers{"Content-Type: application/json", "Expect:"};
    if (!bearer.empty())
        headers.push_back("Authorization: Bearer " + bearer);
    ListPtr list = headerList(headers);
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, text.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.size()));
    Transfer transfer;
    transfer.cancelled = cancelled;
    Stream s;
    s.transfer = &transfer;
    if (cancelled != nullptr)
        watchCancel(curl.get(), s);
    std::string reply;
    return toApiResult(perform(curl.get(), &reply));
}

HttpResult HttpClient::download(const std::string &url, const fs::path &file, std::uint64_t offset,
                                const Transfer &transfer) {
    CurlPtr curl = makeHandle(url, transfer.timeout);
    if (!curl)
        return HttpResult{0, {}, "cannot create a transfer", 0};
    FilePtr out(openFile(file, offset > 0 ? "ab" : "wb"));
    if (!out)
        return HttpResult{0, {}, "cannot open " + utf8(file) + " for writing", 0};
    Stream s;
    s.curl = curl.get();
    s.file = out.get();
    s.transfer = &transfer;
    s.offset = offset;
    const std::string range = std::to_string(offset) + "-";
    if (offset > 0)
        curl_easy_setopt(curl.get(), CURLOPT_RANGE, range.c_str());
    // A transfer that stalls (no byte for 30 s) fails, whatever its overall time-out.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &s);
    watchCancel(curl.get(), s);
    HttpResult result = perform(curl.get(), nullptr);
    if (std::fflush(out.get()) != 0 && result.error.empty())
        result.error = "cannot write " + utf8(file);
    if (!s.why.empty())
        result.error = s.why;
    result.body = std::move(s.errorBody);
    return result;
}

HttpResult HttpClient::upload(const std::string &url, const fs::path &file, const std::string &bearer,
                              const Transfer &transfer) {
    CurlPtr curl = makeHandle(url, transfer.timeout);
    if (!curl)
        return HttpResult{0, {}, "cannot create a transfer", 0};
    FilePtr in(openFile(file, "rb"));
    if (!in)
        return HttpResult{0, {}, "cannot open " + utf8(file), 0};
    // Pieces go straight from the file into curl's buffer, with no copy through stdio's.
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(file, ec);
    Stream s;
    s.curl = curl.get();
    s.file = in.get();
    s.transfer = &transfer;
    s.total = size;
    std::vector<std::string> headers{"Content-Type: application/octet-stream", "Expect:"};
    if (!bearer.empty())
        headers.push_back("Authorization: Bearer " + bearer);
    ListPtr list = headerList(headers);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD_BUFFERSIZE, uploadBuffer);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &s);
    watchCancel(curl.get(), s);
    std::string reply;
    HttpResult result = perform(curl.get(), &reply);
    if (!s.why.empty())
        result.error = s.why;
    return result;
}

} // namespace nodecore
