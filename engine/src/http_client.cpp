/*
 * An HTTP client on libcurl for the node's JSON API calls, file downloads and file uploads. Each
 * call builds its own easy handle through makeHandle, and a Stream record carries one transfer's
 * state into curl's callbacks, which enforce the caller's cancel flag, size cap, traffic meter and
 * rate limiter through passes(). getJson() and postJson() funnel into toApiResult(), which accepts
 * only HTTP 200 with a JSON object whose "code" is 0. download() resumes into an existing file
 * with a Range request. On Linux, upload() first tries a plain-HTTP path where curl only connects,
 * the request head is written by hand, the body goes out with sendfile(2) and the answer is parsed
 * here; otherwise curl's own upload with a read callback runs.
 */
#include "http_client.h"
#include "json_limits.h"
#include "paths.h"

#include "throttle.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#if defined(__linux__)
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace nodecore {

namespace {

// A refused download keeps at most 64 KiB of its body; the rest is still acknowledged to curl but
// dropped.
constexpr size_t maxErrorBody = 64 * 1024;

// The deleters free curl handles, header lists and files on every return path.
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

// On Windows the path is opened through the wide API so non-ANSI names work; the mode is widened
// char by char, which holds for ASCII modes such as "rb".
std::FILE *openFile(const fs::path &path, const char *mode) {
#if defined(_WIN32)
    std::wstring wmode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// Returns a null pointer when curl cannot create a handle, and every caller checks for it.
CurlPtr makeHandle(const std::string &url, std::chrono::milliseconds timeout) {
    HttpClient::globalInit();
    CurlPtr curl(curl_easy_init());
    if (!curl)
        return curl;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // NOSIGNAL keeps curl from using signals for its time-outs, which matters when transfers run
    // on several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // The connect time-out is the smaller of the call's time-out and defaultConnectTimeout, so a
    // short call never spends longer connecting than it may run in total.
    curl_easy_setopt(
        curl.get(), CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::min<long long>(
            timeout.count(),
            std::chrono::duration_cast<std::chrono::milliseconds>(defaultConnectTimeout).count())));
    // Only http and https are allowed, and redirects are not followed, so a 3xx comes back as the
    // status.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    return curl;
}

// Returning anything other than n makes curl abort with a write error, which caps a collected
// reply at 8 MiB.
size_t collect(char *data, size_t size, size_t count, void *user) {
    auto *out = static_cast<std::string *>(user);
    const size_t n = size * count;
    if (out->size() + n > 8 * 1024 * 1024)
        return 0; // no reply of this protocol is that large
    out->append(data, n);
    return n;
}

// The status and time are read even after a failure; status stays 0 when no answer head arrived,
// and the collected body is moved out in either case.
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

// An empty header vector gives a null list.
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
    // Callbacks use the handle to ask for the response code and content length.
    CURL *curl = nullptr;
    std::FILE *file = nullptr;
    // Points at the caller's Transfer, which must outlive the transfer.
    const Transfer *transfer = nullptr;
    std::uint64_t offset = 0; // bytes already in the file before this transfer
    std::uint64_t moved = 0;  // bytes moved by this transfer
    std::uint64_t total = 0;  // expected size, when known
    std::string errorBody;    // the body of a refusal
    std::string why;          // why the transfer was stopped by us
};

// The checks run in order: cancel flag, then the size cap on the whole file including the resumed
// offset, then the meter (which consumes quota), then the limiter (which may block until the bytes
// are allowed or the transfer is cancelled). Example: maxBytes 100, offset 60, moved 30 and n 20
// gives 110, so it fails. Each refusal sets s.why so the caller can report it.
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
    // A refusal's body goes to errorBody and not to the file; returning n lets curl finish
    // normally so the status is reported. Example: with 65,530 bytes kept and n of 100, only 6
    // more are appended.
    if (status != 200 && status != 206) {
        if (s.errorBody.size() < maxErrorBody)
            s.errorBody.append(data, std::min(n, maxErrorBody - s.errorBody.size()));
        return n;
    }
    // The total is learned on the first accepted piece; a ranged reply's length covers only the
    // remainder, so offset is added (offset 1000 with length 500 gives 1500). Without a length it
    // stays 0 for the progress callback.
    if (s.total == 0) {
        curl_off_t length = -1;
        curl_easy_getinfo(s.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0)
            s.total = s.offset + static_cast<std::uint64_t>(length);
    }
    // Returning 0 aborts curl with a write error; s.why later replaces curl's text.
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
    // Example: at 1,000,000 bytes/s the piece is 20,000 bytes; at 400,000 bytes/s, 8,000 is raised
    // to the 16 KiB floor; it never exceeds room.
    return static_cast<size_t>(std::min<std::uint64_t>(room, std::max<std::uint64_t>(rate / 50, 16u << 10)));
}

size_t readFromFile(char *data, size_t size, size_t count, void *user) {
    auto &s = *static_cast<Stream *>(user);
    const size_t n = std::fread(data, 1, uploadPiece(*s.transfer, size * count), s.file);
    // Zero at end of file or on a read error tells curl the body has ended.
    if (n == 0)
        return 0;
    if (!passes(s, n))
        return CURL_READFUNC_ABORT;
    s.moved += n;
    if (s.transfer->progress)
        s.transfer->progress(s.moved, s.total);
    return n;
}

// Curl calls this regularly even while no data flows, so a stalled transfer can still be
// cancelled; a non-zero return aborts it.
int checkCancel(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto &s = *static_cast<Stream *>(user);
    if (s.transfer->cancelled != nullptr && s.transfer->cancelled->load()) {
        s.why = "cancelled";
        return 1;
    }
    return 0;
}

void watchCancel(CURL *curl, Stream &s) {
    // NOPROGRESS has to be switched off, or curl never calls the progress callback.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &s);
}

#if defined(__linux__)

// The plain-HTTP upload: curl opens the connection (resolving, connect time-out, a proxy
// tunnel), then the request head is written here and the file goes from the page cache to
// the socket with sendfile(2), in large chunks, without passing through a user-space buffer.
// Each chunk passes the same checks as curl's read callback (cancel, volume cap, rate), and
// at a rate the chunks shrink to the limiter's burst, so a throttled upload stays smooth.

constexpr std::uint64_t largeChunk = 4u << 20;
constexpr std::uint64_t smallestChunk = 16u << 10;

// Example: at 10,000,000 bytes/s a chunk is 200,000 bytes; results are kept between 16 KiB and 4
// MiB.
std::uint64_t chunkFor(const Transfer &t) {
    const std::uint64_t rate = t.limiter != nullptr ? t.limiter->rate() : 0;
    if (rate == 0)
        return largeChunk;
    return std::clamp<std::uint64_t>(rate / 50, smallestChunk, largeChunk); // 20 ms worth
}

// Closes the descriptor on every return path of the upload.
struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Keeps SIGPIPE from a write to a closed connection away from the process: it is blocked in
// this thread while the upload runs and a pending one raised by it is taken before unblocking.
class SigpipeGuard {
public:
    // Records whether SIGPIPE was already pending before blocking, so the destructor does not take
    // a signal that the upload did not cause; sendfile(2) has no MSG_NOSIGNAL flag, so blocking is
    // needed.
    SigpipeGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        _wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &_old);
    }
    ~SigpipeGuard() {
        if (!_wasPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            // A zero time-out takes pending SIGPIPEs without waiting, before the old mask could
            // let them be delivered.
            while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &_old, nullptr);
    }
    SigpipeGuard(const SigpipeGuard &) = delete;
    SigpipeGuard &operator=(const SigpipeGuard &) = delete;

private:
    sigset_t _old{};
    bool _wasPending = false;
};

using SteadyClock = std::chrono::steady_clock;

// Waits until the socket is ready for `events`; false at the deadline or when cancelled.
bool waitFor(int fd, short events, SteadyClock::time_point deadline, Stream &s) {
    // Polls in slices of at most 100 ms, so the cancel flag is checked at least that often; an
    // interrupted poll or an empty slice just loops.
    for (;;) {
        if (s.transfer->cancelled != nullptr && s.transfer->cancelled->load()) {
            s.why = "cancelled";
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            s.why = "timed out";
            return false;
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR) {
            s.why = std::strerror(errno);
            return false;
        }
    }
}

bool sendAll(int sock, const char *data, size_t size, SteadyClock::time_point deadline, Stream &s) {
    while (size > 0) {
        // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE; a would-block result or a
        // zero-byte send waits until the socket is writable.
        const ssize_t n = ::send(sock, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            s.why = std::strerror(errno);
            return false;
        } else if (!waitFor(sock, POLLOUT, deadline, s)) {
            return false;
        }
    }
    return true;
}

// An HTTP/1.1 answer read so far: complete once the head and the body it announces are in.
struct Answer {
    long status = 0;
    std::string body;
};

// Decodes `text` (everything received so far); nullopt while the answer is incomplete.
// `closed` says the server has closed the connection, which ends a body of no stated length.
std::optional<Answer> parseAnswer(const std::string &text, bool closed) {
    // Each pass takes one head; 1xx interim answers are skipped by moving start past them. The
    // head is lower-cased, so field names are looked up in lower case, and text that does not
    // start with "http/" yields an answer with status 0.
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n\r\n", start);
        if (end == std::string::npos)
            return std::nullopt;
        std::string head = text.substr(start, end - start);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (head.rfind("http/", 0) != 0)
            return Answer{};
        const size_t space = head.find(' ');
        const long status =
            space == std::string::npos ? 0 : std::strtol(head.c_str() + space + 1, nullptr, 10);
        const size_t bodyStart = end + 4;
        if (status >= 100 && status < 200) { // an interim answer: the real one follows
            start = bodyStart;
            continue;
        }
        // The key includes the preceding CRLF, so the status line never matches; a field with
        // nothing after the colon gives an empty string.
        auto field = [&head](const char *name) -> std::optional<std::string> {
            const std::string key = std::string("\r\n") + name + ":";
            const size_t at = head.find(key);
            if (at == std::string::npos)
                return std::nullopt;
            const size_t from = head.find_first_not_of(" \t", at + key.size());
            const size_t to = head.find("\r\n", at + key.size());
            return from == std::string::npos || from >= to ? std::string() : head.substr(from, to - from);
        };
        Answer answer;
        answer.status = status;
        // Chunked wins over a Content-Length. Example: "5\r\nhello\r\n0\r\n\r\n" appends "hello"
        // and ends at the zero-size chunk; trailers are not read. An incomplete chunk waits for
        // more text, or returns what is in once the server has closed.
        if (const auto te = field("transfer-encoding"); te && te->find("chunked") != std::string::npos) {
            size_t at = bodyStart;
            for (;;) {
                const size_t line = text.find("\r\n", at);
                if (line == std::string::npos)
                    return closed ? std::optional<Answer>(answer) : std::nullopt;
                const unsigned long long n = std::strtoull(text.c_str() + at, nullptr, 16);
                if (n == 0)
                    return answer;
                if (text.size() < line + 2 + n + 2)
                    return closed ? std::optional<Answer>(answer) : std::nullopt;
                answer.body.append(text, line + 2, n);
                at = line + 2 + n + 2;
            }
        }
        if (const auto cl = field("content-length")) {
            const unsigned long long n = std::strtoull(cl->c_str(), nullptr, 10);
            // Too short while open means wait; once closed, the partial body is returned with the
            // status.
            if (text.size() - bodyStart < n)
                return closed ? std::optional<Answer>(Answer{status, text.substr(bodyStart)}) : std::nullopt;
            answer.body = text.substr(bodyStart, n);
            return answer;
        }
        // These statuses carry no body.
        if (status == 204 || status == 304)
            return answer;
        // With neither a length nor chunking, the body runs until the server closes.
        if (!closed)
            return std::nullopt;
        answer.body = text.substr(bodyStart);
        return answer;
    }
}

// Reads the server's answer; false with `s.why` set when none came.
bool readAnswer(int sock, SteadyClock::time_point deadline, Stream &s, HttpResult &result) {
    // Every received piece is appended and the whole text is parsed again from the start, up to 8
    // MiB.
    std::string text;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::recv(sock, buf, sizeof buf, 0);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
            if (text.size() > 8 * 1024 * 1024) {
                s.why = "answer too large";
                return false;
            }
            if (auto answer = parseAnswer(text, false)) {
                result.status = answer->status;
                result.body = std::move(answer->body);
                if (result.status == 0)
                    s.why = "not an HTTP answer";
                return result.status != 0;
            }
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            auto answer = parseAnswer(text, true);
            if (!answer || answer->status == 0) {
                s.why = text.empty() ? "the server closed the connection without an answer"
                                     : "not an HTTP answer";
                return false;
            }
            result.status = answer->status;
            result.body = std::move(answer->body);
            return true;
        } else if (!waitFor(sock, POLLIN, deadline, s)) {
            return false;
        }
    }
}

// Curl honours these for plain-HTTP addresses; with one set, curl's own upload runs.
bool proxyConfigured() {
    for (const char *name : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
        const char *v = std::getenv(name);
        if (v != nullptr && *v != '\0')
            return true;
    }
    return false;
}

struct UrlDeleter {
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
};

// Gives an empty string when the part is absent or cannot be read; curl_free releases curl's copy.
std::string urlPart(CURLU *url, CURLUPart part) {
    char *text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr)
        return {};
    std::string out(text);
    curl_free(text);
    return out;
}

// Sends `file` to a plain-HTTP `url`; nullopt when this path does not apply (TLS, a proxy,
// credentials in the address), and curl's own upload is used instead.
std::optional<HttpResult> sendfileUpload(const std::string &url, const fs::path &file,
                                         const std::string &bearer, const Transfer &transfer) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // An unparsable address returns nullopt, so curl's own upload reports the error.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    if (urlPart(parsed.get(), CURLUPART_SCHEME) != "http" || !urlPart(parsed.get(), CURLUPART_USER).empty() ||
        proxyConfigured())
        return std::nullopt;
    const std::string host = urlPart(parsed.get(), CURLUPART_HOST);
    const std::string port = urlPart(parsed.get(), CURLUPART_PORT);
    // An address with no path targets "/", and a query is kept after it.
    std::string target = urlPart(parsed.get(), CURLUPART_PATH);
    if (target.empty())
        target = "/";
    if (const std::string query = urlPart(parsed.get(), CURLUPART_QUERY); !query.empty())
        target += "?" + query;

    // One deadline from transfer.timeout covers connecting, sending and the answer; finish stamps
    // the elapsed seconds on every result.
    const auto started = SteadyClock::now();
    const auto deadline = started + transfer.timeout;
    auto finish = [&started](HttpResult r) {
        r.seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
        return r;
    };
    FdCloser in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    // Failing to open or stat the file returns a result rather than nullopt, so curl's upload is
    // not tried.
    if (in.fd < 0)
        return finish(HttpResult{0, {}, "cannot open " + utf8(file), 0});
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return finish(HttpResult{0, {}, "cannot read " + utf8(file), 0});
    // The size is fixed when the upload starts and is sent as Content-Length; a file that shrinks
    // makes sendfile return 0.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    CurlPtr curl = makeHandle(url, transfer.timeout);
    if (!curl)
        return finish(HttpResult{0, {}, "cannot create a transfer", 0});
    // With CONNECT_ONLY, curl_easy_perform only connects and leaves the socket open for the
    // hand-written request; watchCancel lets a cancel during connect abort it.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    Stream s;
    s.curl = curl.get();
    s.transfer = &transfer;
    s.total = size;
    watchCancel(curl.get(), s);
    HttpResult result;
    if (const CURLcode rc = curl_easy_perform(curl.get()); rc != CURLE_OK) {
        // Our own reason, such as a cancel, is preferred to curl's text.
        result.error = s.why.empty() ? curl_easy_strerror(rc) : s.why;
        return finish(result);
    }
    curl_socket_t sock = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl.get(), CURLINFO_ACTIVESOCKET, &sock) != CURLE_OK || sock == CURL_SOCKET_BAD) {
        result.error = "no connection";
        return finish(result);
    }

    // The port is added to Host only when the address named one; "Connection: close" makes the
    // server close after answering. No Expect header is sent, so the body follows the head at
    // once.
    std::string head = "PUT " + target + " HTTP/1.1\r\nHost: " + host + (port.empty() ? "" : ":" + port) +
                       "\r\nAccept: */*\r\nContent-Type: application/octet-stream\r\n";
    if (!bearer.empty())
        head += "Authorization: Bearer " + bearer + "\r\n";
    head += "Content-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";

    // The guard lives until the function returns, covering the sends and the reading of the
    // answer.
    SigpipeGuard quiet;
    // `broken`: the connection failed under a write, so the server may have answered already.
    bool broken = false;
    bool sent = sendAll(sock, head.data(), head.size(), deadline, s);
    off_t offset = 0;
    while (sent && s.moved < size) {
        // Each whole chunk is charged to the checks before it is sent, and s.moved grows only
        // after it is fully written; sendfile advances offset itself.
        const std::uint64_t chunk = std::min(chunkFor(transfer), size - s.moved);
        if (!passes(s, chunk)) {
            sent = false;
            break;
        }
        std::uint64_t left = chunk;
        while (sent && left > 0) {
            const ssize_t n = ::sendfile(sock, in.fd, &offset, left);
            if (n > 0) {
                left -= static_cast<std::uint64_t>(n);
            } else if (n == 0) {
                s.why = "the file became shorter while it was sent";
                sent = false;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                s.why = std::strerror(errno);
                broken = true;
                sent = false;
            } else if (!waitFor(sock, POLLOUT, deadline, s)) {
                sent = false;
            }
        }
        if (!sent)
            break;
        s.moved += chunk;
        if (transfer.progress)
            transfer.progress(s.moved, s.total);
    }
    // A cancel, time-out, shorter file or failed head write ends here without reading an answer.
    if (!sent && !broken) {
        result.error = s.why;
        return finish(result);
    }
    // A server may refuse (and close) before it has read the whole body: its answer counts.
    const std::string sendWhy = s.why;
    if (!readAnswer(sock, deadline, s, result))
        result.error = broken ? sendWhy : s.why;
    return finish(result);
}

#endif

} // namespace

void HttpClient::globalInit() {
    // call_once keeps curl_global_init from running more than once or concurrently; makeHandle
    // calls this before creating any handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResult HttpClient::get(const std::string &url, std::chrono::milliseconds timeout,
                           const std::vector<std::string> &headers, const std::atomic<bool> *cancelled) {
    CurlPtr curl = makeHandle(url, timeout);
    if (!curl)
        return HttpResult{0, {}, "cannot create a transfer", 0};
    // The list must stay alive until perform returns, since curl keeps only the pointer.
    ListPtr list = headerList(headers);
    if (list)
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    // This Stream has no curl handle or file; checkCancel touches only the transfer and s.why.
    Transfer transfer;
    transfer.cancelled = cancelled;
    Stream s;
    s.transfer = &transfer;
    if (cancelled != nullptr)
        watchCancel(curl.get(), s);
    std::string body;
    return perform(curl.get(), &body);
}

// Checks run in order: a transport error returns its text; a non-200 returns the server's msg or
// "HTTP status N"; a 200 that is not a JSON object or whose "code" is missing or non-zero fails
// with the server's msg or a generic text. Example: 200 {"code":1,"msg":"x"} gives status 200, msg
// "x", ok false; 200 {"code":0} gives ok with an empty data object.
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
    // An empty "Expect:" header stops curl from sending Expect: 100-continue and waiting before
    // the body.
    std::vector<std::string> headers{"Content-Type: application/json", "Expect:"};
    if (!bearer.empty())
        headers.push_back("Authorization: Bearer " + bearer);
    ListPtr list = headerList(headers);
    // text must outlive perform, because CURLOPT_POSTFIELDS does not copy the data.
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
    // A non-zero offset appends and asks for "offset-" as the range; offset 0 truncates the file.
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
    // With a null body pointer, perform leaves the write callback set above in place.
    HttpResult result = perform(curl.get(), nullptr);
    // A flush failure is reported only when no other error is set, and any reason of ours from the
    // callbacks replaces both; the refusal body, empty on success, is returned as the body.
    if (std::fflush(out.get()) != 0 && result.error.empty())
        result.error = "cannot write " + utf8(file);
    if (!s.why.empty())
        result.error = s.why;
    result.body = std::move(s.errorBody);
    return result;
}

HttpResult HttpClient::upload(const std::string &url, const fs::path &file, const std::string &bearer,
                              const Transfer &transfer) {
#if defined(__linux__)
    // nullopt means the plain-HTTP path does not apply, and curl's upload below runs.
    if (auto sent = sendfileUpload(url, file, bearer, transfer))
        return *std::move(sent);
#endif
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
    // The empty Expect header sends the body without waiting for a 100-continue answer.
    std::vector<std::string> headers{"Content-Type: application/octet-stream", "Expect:"};
    if (!bearer.empty())
        headers.push_back("Authorization: Bearer " + bearer);
    ListPtr list = headerList(headers);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // The 2 MiB buffer lets curl ask the read callback for up to that much per call, which
    // uploadPiece shrinks under a rate.
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD_BUFFERSIZE, uploadBuffer);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &s);
    watchCancel(curl.get(), s);
    std::string reply;
    HttpResult result = perform(curl.get(), &reply);
    // A reason set by our callbacks, such as a cancel or the volume cap, replaces curl's abort
    // text.
    if (!s.why.empty())
        result.error = s.why;
    return result;
}

} // namespace nodecore
