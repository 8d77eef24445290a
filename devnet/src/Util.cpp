/*
 * Shared helpers for the devnet's services: the JSON reply envelopes, durable file writes, time
 * and local-date texts, repeatable hashes for seed data, and hex, base64, UUID, IPv4 and file-name
 * handling built on libsodium and std::regex. Nothing keeps state except the compiled regexes. A
 * durable write goes through a temporary file, a rename and a folder flush; on Windows it only
 * flushes the stream.
 */
#include "Util.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sodium.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace devnet {

void replyJson(httplib::Response &res, const json &body, int status) {
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

void replyOk(httplib::Response &res, const json &data) {
    replyJson(res, json{{"code", 0}, {"data", data}, {"msg", "ok"}});
}

// Refusals default to HTTP 200, so clients tell them by code 1 and err, not by status.
void replyErr(httplib::Response &res, int err, const std::string &msg, int status) {
    replyJson(res, json{{"code", 1}, {"err", err}, {"msg", msg}, {"data", nullptr}}, status);
}

namespace {

#ifndef _WIN32
// Writes all of `content` to `fd` and flushes it to disk.
bool writeAndSync(int fd, const std::string &content) {
    // write may store fewer bytes than asked, so the loop resumes after the last stored byte;
    // interrupted calls are retried, and 0 bytes counts as failure so the loop cannot spin.
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    // Success requires the fsync, so the bytes are on disk, not only cached.
    return ::fsync(fd) == 0;
}
#endif

} // namespace

std::string writeDurably(const std::filesystem::path &path, const std::string &content) {
    // The hidden temporary sits in the target's folder so the rename stays on one filesystem and
    // replaces the target in one step, e.g. state.json is written via .state.json.tmp.
    const std::filesystem::path temp = path.parent_path() / ("." + path.filename().string() + ".tmp");
    std::error_code ec;
#ifndef _WIN32
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return "cannot create " + temp.string() + ": " + std::strerror(errno);
    const bool synced = writeAndSync(fd, content);
    // errno is read before close, which may overwrite it.
    const std::string why = std::strerror(errno);
    if (::close(fd) != 0 || !synced) {
        std::filesystem::remove(temp, ec);
        return "cannot write " + temp.string() + ": " + why;
    }
#else
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out)
            return "cannot write " + temp.string();
    }
#endif
    // On failure the temporary is removed so no stray copy is left.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return "cannot replace " + path.string() + ": " + ec.message();
    }
#ifndef _WIN32
    // The rename is a change of the folder: on disk once the folder is.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return "cannot open " + folder.string() + ": " + std::strerror(errno);
    const bool dirSynced = ::fsync(dir) == 0;
    ::close(dir);
    if (!dirSynced)
        return "cannot flush " + folder.string();
#endif
    return {};
}

// Opens the file, then its folder, read-only and fsyncs each; the first failure names the reason.
// On Windows it reports success without doing anything.
std::string syncToDisk(const std::filesystem::path &path) {
#ifndef _WIN32
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    for (const std::filesystem::path &one : {path, folder}) {
        const int fd = ::open(one.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return "cannot open " + one.string() + ": " + std::strerror(errno);
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced)
            return "cannot flush " + one.string();
    }
#else
    (void)path;
#endif
    return {};
}

void noBodyWithoutLength(const httplib::Request &req) {
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
        return;
    // The server's own request object, not a constant: it is only handed out as one.
    const_cast<httplib::Request &>(req).set_header("Content-Length", "0");
}

bool parseObject(const std::string &body, json &out) {
    // Bad text, arrays and scalars all give false; `out` holds the parse result either way.
    out = json::parse(body, nullptr, false);
    return out.is_object();
}

int64_t unixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t unixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Uses the local time zone; 32 bytes hold both formats used here.
static std::string formatLocal(int64_t unixSec, const char *format) {
    std::time_t t = static_cast<std::time_t>(unixSec);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

std::string localDate(int64_t unixSec) {
    return formatLocal(unixSec, "%Y-%m-%d");
}
std::string localDateTime(int64_t unixSec) {
    return formatLocal(unixSec, "%Y-%m-%d %H:%M:%S");
}
std::string monthDay(const std::string &date) {
    // Characters 5 to 9 of "YYYY-MM-DD" are month and day; shorter texts come back unchanged.
    return date.size() >= 10 ? date.substr(5, 5) : date;
}

uint64_t fnv1a(const std::string &text) {
    // 64-bit FNV-1a with its standard offset basis and prime, stable across runs and platforms as
    // the seeded wallets and rewards need.
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

uint64_t splitmix64(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::string toHex(const unsigned char *data, size_t size) {
    // sodium_bin2hex writes a terminating NUL, so one extra byte is reserved and popped.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

bool fromHex(const std::string &hex, unsigned char *out, size_t size) {
    size_t len = 0;
    const char *end = nullptr;
    // True only when exactly `size` bytes were decoded and the whole text consumed: with size 2,
    // "0a0b" passes, "0a0b0c" fails.
    return sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &len, &end) == 0 && len == size &&
           end == hex.data() + hex.size();
}

// Gives 2 × bytes hex digits, e.g. 6 bytes give 12.
std::string randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return toHex(reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
}

std::string uuidV4() {
    unsigned char b[16];
    randombytes_buf(b, sizeof b);
    // Version nibble 4 and top variant bits 10 mark a random UUID.
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    std::string h = toHex(b, sizeof b);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20);
}

bool isUuid(const std::string &text) {
    // Accepts either case and any version digit.
    static const std::regex re(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
    return std::regex_match(text, re);
}

std::string base64(const std::string &bytes) {
    // The length includes the terminating NUL, trimmed below.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string base64Decode(const std::string &text) {
    // Decoded bytes never outnumber the text's characters; invalid text gives an empty result,
    // like an empty input.
    std::string out(text.size(), '\0');
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    out.resize(len);
    return out;
}

bool isIPv4(const std::string &text) {
    static const std::regex re("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$");
    std::smatch m;
    if (!std::regex_match(text, m, re))
        return false;
    for (int i = 1; i <= 4; ++i)
        if (std::stoi(m[i].str()) > 255)
            return false;
    return true;
}

// E.g. "../a b.png" keeps "a b.png" after the last separator, then "ab.png"; "..." ends up as
// "file".
std::string safeFileName(const std::string &name) {
    std::string base = name;
    const auto cut = base.find_last_of("/\\");
    if (cut != std::string::npos)
        base = base.substr(cut + 1);
    std::string out;
    for (char c : base)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')
            out += c;
    while (!out.empty() && out.front() == '.')
        out.erase(out.begin());
    // Keeps the last 80 characters so the extension survives.
    if (out.size() > 80)
        out = out.substr(out.size() - 80);
    return out.empty() ? "file" : out;
}

} // namespace devnet
