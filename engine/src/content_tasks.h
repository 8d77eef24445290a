#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace nodecore {

struct NodeRuntime;

struct FetchOrder {
    std::string cid;
    std::uint64_t size = 0;
    std::string sha256; // lowercase hex
    std::string url;
};

struct ServeOrder {
    std::string job;
    std::string cid;
    std::string url;
};

// Fetches one item of content into the store: room is reserved first (never beyond the
// store's capacity), the bytes are held to the download limits, and the item is kept only
// when its size and SHA-256 match the order and its bytes are the ones its content id names. Returns an empty
// text on success, else why not.
std::string fetchContent(NodeRuntime &rt, const FetchOrder &order);

// Sends one stored item to the job's address, held to the upload limits.
std::string serveContent(NodeRuntime &rt, const ServeOrder &order, const std::string &bearer);

// SHA-256 of a file, lowercase hex; empty when it cannot be read or `cancelled` became true.
std::string sha256OfFile(const std::string &path, const std::atomic<bool> *cancelled = nullptr);

// A content id names its bytes: "hv" followed by the first 40 lower-case hex digits of their
// SHA-256. True when `text` has that form.
bool isContentId(const std::string &text);
// True when the file's bytes are the ones `cid` names (false too when it cannot be read).
bool fileMatchesContentId(const std::string &path, const std::string &cid,
                          const std::atomic<bool> *cancelled = nullptr);

} // namespace nodecore
