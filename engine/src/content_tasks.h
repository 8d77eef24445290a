#pragma once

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
// when its size and SHA-256 match the order. Returns an empty text on success, else why not.
std::string fetchContent(NodeRuntime &rt, const FetchOrder &order);

// Sends one stored item to the job's address, held to the upload limits.
std::string serveContent(NodeRuntime &rt, const ServeOrder &order, const std::string &bearer);

// SHA-256 of a file, lowercase hex; empty when it cannot be read.
std::string sha256OfFile(const std::string &path);

} // namespace nodecore
