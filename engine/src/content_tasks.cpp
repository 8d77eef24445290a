/*
 * Moves content items between the network and the local store and checks them against their ids. A
 * content id is matched to a file by comparing its 40 hex digits with the first 40 of the file's
 * streamed SHA-256. fetchContent reserves room in rt.store and downloads into the store's part
 * path under the download limiter and meter. It then checks the size, the content id and the
 * optional checksum, and either commits the item or removes the part and releases the room.
 * serveContent uploads a held item under the upload limiter and meter. Both roll the traffic
 * period before they check the meter, and both save the traffic counts after the transfer.
 */
#include "content_tasks.h"
#include "paths.h"

#include "http_client.h"
#include "node_key.h"
#include "node_runtime.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace nodecore {

namespace {
// A content item moves within this time or its transfer fails (throttled transfers of the
// largest items at the lowest limit stay well inside it).
constexpr auto contentTimeout = std::chrono::minutes(10);
} // namespace

// Reads the file in 64 KiB blocks, so memory use stays the same for any file size. The cancel flag
// is checked before each block, so a cancelled hash ends within one block read.
std::string sha256OfFile(const std::string &path, const std::atomic<bool> *cancelled) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> buf(1 << 16);
    while (in) {
        if (cancelled && *cancelled)
            return {};
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // The last read is short and sets failbit, which ends the loop; gcount still reports the
        // bytes it did read, so they are hashed before the loop test.
        const std::streamsize n = in.gcount();
        if (n > 0)
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(buf.data()),
                                      static_cast<unsigned long long>(n));
    }
    // Only bad() signals a real read error; the eof and fail bits that end a normal read do not
    // discard the digest.
    if (in.bad())
        return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return toHex(digest, sizeof digest);
}

// Example: "hv" followed by 40 digits makes 42 characters. Any upper-case digit, or a letter past
// 'f', fails the all_of test.
bool isContentId(const std::string &text) {
    if (text.size() != 42 || text.compare(0, 2, "hv") != 0)
        return false;
    return std::all_of(text.begin() + 2, text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool fileMatchesContentId(const std::string &path, const std::string &cid,
                          const std::atomic<bool> *cancelled) {
    const std::string digest = sha256OfFile(path, cancelled);
    // An unreadable or cancelled file gives an empty digest, and the size test turns that into
    // false. The compare matches characters 2 to 41 of cid against the first 40 of the digest.
    return isContentId(cid) && digest.size() >= 40 && digest.compare(0, 40, cid, 2, 40) == 0;
}

std::string fetchContent(NodeRuntime &rt, const FetchOrder &order) {
    if (!isContentId(order.cid))
        return "invalid content id";
    if (order.url.rfind("http://", 0) != 0 && order.url.rfind("https://", 0) != 0)
        return "invalid content address";
    // An item that is already held counts as fetched, so nothing is reserved or downloaded.
    if (rt.store.has(order.cid))
        return {};
    // Refused before anything is reserved, because a zero size would reserve no room and set no
    // byte cap.
    if (order.size == 0)
        return "content of unknown size";
    // An item that would pass the traffic cap is not begun: its bytes would be wasted.
    rt.rollNetflowPeriod();
    if (rt.downMeter.remaining() < order.size)
        return "traffic limit reached";
    // From here on, every failure must give this reservation back; the check block below does so
    // before it returns.
    if (!rt.store.reserve(order.size))
        return "no room within the contributed storage";
    const fs::path part = rt.store.partPath(order.cid);
    Transfer transfer;
    transfer.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(contentTimeout);
    transfer.cancelled = &rt.stopping;
    transfer.limiter = &rt.down;
    transfer.meter = &rt.downMeter;
    transfer.maxBytes = order.size;
    const HttpResult result = HttpClient::download(order.url, part, 0, transfer);
    // The counts are saved whatever the result, because a failed transfer still used traffic.
    rt.saveNetflow();
    std::string why;
    if (!result.error.empty())
        why = result.error;
    else if (result.status != 200)
        why = "HTTP status " + std::to_string(result.status);
    std::error_code ec;
    // On error, file_size with an error code returns the largest uintmax_t, which never equals a
    // real order size, so an unreadable part fails here.
    if (why.empty() && fs::file_size(part, ec) != order.size)
        why = "size does not match";
    if (why.empty()) {
        // Hashed without a cancel flag, so a stop that arrives now does not cut the check short.
        const std::string digest = sha256OfFile(utf8(part));
        // The content id is checked first. An order with an empty sha256 is checked against its id
        // alone.
        if (digest.size() < 40 || digest.compare(0, 40, order.cid, 2, 40) != 0)
            why = "the bytes do not match the content id";
        else if (!order.sha256.empty() && digest != order.sha256)
            why = "checksum does not match";
    }
    // Each failure removes the partial file and releases the reserved room.
    if (!why.empty()) {
        fs::remove(part, ec);
        rt.store.release(order.size);
        return why;
    }
    // On success the reservation becomes the stored item; if the commit fails, its message is the
    // result.
    const Outcome stored = rt.store.commit(order.cid, order.size);
    return stored.ok() ? std::string() : stored.msg;
}

std::string serveContent(NodeRuntime &rt, const ServeOrder &order, const std::string &bearer) {
    if (!rt.store.has(order.cid))
        return "content " + order.cid + " is not held";
    if (order.url.rfind("http://", 0) != 0 && order.url.rfind("https://", 0) != 0)
        return "invalid serve address";
    rt.rollNetflowPeriod();
    std::error_code ec;
    // If the size cannot be read, the traffic check is skipped and the upload is still tried.
    const std::uint64_t size = fs::file_size(rt.store.pathOf(order.cid), ec);
    if (!ec && rt.upMeter.remaining() < size)
        return "traffic limit reached";
    Transfer transfer;
    transfer.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(contentTimeout);
    transfer.cancelled = &rt.stopping;
    transfer.limiter = &rt.up;
    transfer.meter = &rt.upMeter;
    // The bearer goes to the upload. Unlike a fetch, no maxBytes cap is set.
    const HttpResult http = HttpClient::upload(order.url, rt.store.pathOf(order.cid), bearer, transfer);
    rt.saveNetflow();
    // The result depends on how toApiResult reads the HTTP reply, and its message is returned on
    // failure.
    const ApiResult reply = toApiResult(http);
    return reply.ok ? std::string() : reply.msg;
}

} // namespace nodecore
