#pragma once

#include "outcome.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nodecore {

// The content the node keeps for the network, as files under Storage.Path/"blocks", one
// file per content id. The store never holds more than its capacity: a write first reserves
// its size, and a reservation that would go beyond the capacity is refused. Files are
// written under a temporary name and renamed when complete, so a crash leaves no half item.
class ContentStore {
public:
    static constexpr const char *folderName = "blocks";

    // Opens (creating) the store in `storagePath`; forgets any earlier folder. Items already
    // there (left by an earlier run, or moved there by a migration) are counted.
    Outcome open(const std::filesystem::path &storagePath, std::uint64_t capacity);
    void setCapacity(std::uint64_t capacity);

    std::uint64_t capacity() const;
    std::uint64_t used() const;
    std::vector<std::string> ids() const;
    bool has(const std::string &cid) const;
    std::uint64_t sizeOf(const std::string &cid) const;
    std::filesystem::path pathOf(const std::string &cid) const;

    // A content id is a plain name: letters, digits, '-', '_' and '.', not starting with a dot.
    static bool validId(const std::string &cid);

    // Reserves room for `bytes`; false when the store would go beyond its capacity.
    bool reserve(std::uint64_t bytes);
    void release(std::uint64_t bytes);
    // The temporary file a write of `cid` goes to.
    std::filesystem::path partPath(const std::string &cid) const;
    // Turns a finished temporary file into the item; its reservation becomes used space.
    Outcome commit(const std::string &cid, std::uint64_t reserved);

    // Deletes one item; false when it is not held or cannot be deleted.
    bool remove(const std::string &cid);

    // Deletes items, oldest first, until `bytes` are freed or nothing is left; waits
    // `pace` after each. Returns the bytes freed.
    std::uint64_t removeUpTo(std::uint64_t bytes, std::chrono::milliseconds pace,
                             const std::atomic<bool> &cancelled);

private:
    mutable std::mutex _mutex;
    std::filesystem::path _dir;
    std::uint64_t _capacity = 0;
    std::uint64_t _used = 0;
    std::uint64_t _reserved = 0;
    std::uint64_t _sequence = 0;
    struct Item {
        std::uint64_t size = 0;
        std::uint64_t order = 0;
    };
    std::map<std::string, Item> _items;
};

} // namespace nodecore
