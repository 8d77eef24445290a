/*
 * Keeps content items as files in one folder and tracks each item's size and age against a
 * capacity. open rebuilds the table from the folder. A writer then calls reserve and writes to
 * partPath, and finishes with commit, which renames the part file into place and turns the
 * reservation into used space, or with release when it gives up. removeUpTo evicts items oldest
 * first. All table state sits behind one mutex.
 */
#include "content_store.h"
#include "paths.h"

#include "codes.h"

#include <algorithm>
#include <thread>

namespace fs = std::filesystem;

namespace nodecore {

namespace {
constexpr const char *partSuffix = ".part";
}

// Ids stay one plain file name inside the folder: no slash, and no leading dot, so ".", ".." and
// hidden names are impossible.
bool ContentStore::validId(const std::string &cid) {
    if (cid.empty() || cid.size() > 128 || cid.front() == '.')
        return false;
    return std::all_of(cid.begin(), cid.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.';
    });
}

Outcome ContentStore::open(const fs::path &storagePath, std::uint64_t capacity) {
    const fs::path dir = storagePath / folderName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec))
        return {ConfigStoragePathInvalid, "storage path " + utf8(storagePath) + " cannot be created"};
    std::map<std::string, Item> items;
    std::uint64_t used = 0, order = 0;
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    // The new table is built in locals without the lock and swapped in at the end, so a failed
    // open leaves the current state untouched.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8(it->path().filename());
        if (!it->is_regular_file(ec))
            continue;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, partSuffix) == 0) {
            fs::remove(it->path(), ec); // an unfinished write of an earlier run
            ec.clear();
            continue;
        }
        if (!validId(name))
            continue;
        found.emplace_back(it->last_write_time(ec), name);
    }
    if (ec)
        return {ConfigStoragePathInvalid, "storage path " + utf8(storagePath) + " cannot be read"};
    // Sorting by modification time, then by name for equal times, sets the order numbers, so the
    // oldest file gets 0 and is evicted first.
    std::sort(found.begin(), found.end());
    for (const auto &[time, name] : found) {
        const std::uint64_t size = fs::file_size(dir / name, ec);
        if (ec) {
            ec.clear();
            continue;
        }
        items[name] = Item{size, order++};
        used += size;
    }
    std::lock_guard lock(_mutex);
    _dir = dir;
    _capacity = capacity;
    _items = std::move(items);
    _used = used;
    // Reservations made against an earlier folder are dropped with it.
    _reserved = 0;
    _sequence = order;
    return {};
}

void ContentStore::setCapacity(std::uint64_t capacity) {
    std::lock_guard lock(_mutex);
    _capacity = capacity;
}

std::uint64_t ContentStore::capacity() const {
    std::lock_guard lock(_mutex);
    return _capacity;
}

std::uint64_t ContentStore::used() const {
    std::lock_guard lock(_mutex);
    return _used;
}

std::vector<std::string> ContentStore::ids() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    out.reserve(_items.size());
    for (const auto &[cid, item] : _items)
        out.push_back(cid);
    return out;
}

bool ContentStore::has(const std::string &cid) const {
    std::lock_guard lock(_mutex);
    return _items.count(cid) != 0;
}

std::uint64_t ContentStore::sizeOf(const std::string &cid) const {
    std::lock_guard lock(_mutex);
    const auto it = _items.find(cid);
    return it == _items.end() ? 0 : it->second.size;
}

fs::path ContentStore::pathOf(const std::string &cid) const {
    std::lock_guard lock(_mutex);
    return _dir / cid;
}

fs::path ContentStore::partPath(const std::string &cid) const {
    std::lock_guard lock(_mutex);
    return _dir / (cid + partSuffix);
}

// Counts stored bytes and open reservations: with capacity 100, 60 used and 30 reserved, a request
// for 20 needs 110 and is refused.
bool ContentStore::reserve(std::uint64_t bytes) {
    std::lock_guard lock(_mutex);
    if (_used + _reserved + bytes > _capacity)
        return false;
    _reserved += bytes;
    return true;
}

void ContentStore::release(std::uint64_t bytes) {
    std::lock_guard lock(_mutex);
    // Clamped, so releasing more than is reserved leaves zero instead of wrapping around.
    _reserved -= std::min(bytes, _reserved);
}

Outcome ContentStore::commit(const std::string &cid, std::uint64_t reserved) {
    std::lock_guard lock(_mutex);
    // The reservation ends here whatever follows, so callers must not release it again after
    // commit.
    _reserved -= std::min(reserved, _reserved);
    const fs::path part = _dir / (cid + partSuffix);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(part, ec);
    // A part file that grew past its reservation, or would push used space beyond the capacity, is
    // rejected and deleted.
    if (ec || _used + size > _capacity || size > reserved) {
        fs::remove(part, ec);
        return {ConfigStoragePathInvalid, "content " + cid + " could not be stored"};
    }
    fs::rename(part, _dir / cid, ec);
    if (ec) {
        fs::remove(part, ec);
        return {ConfigStoragePathInvalid, "content " + cid + " could not be stored: " + ec.message()};
    }
    // Recommitting an id replaces its file; the old size leaves the total, and the new order
    // number makes the item the newest.
    if (const auto it = _items.find(cid); it != _items.end())
        _used -= it->second.size;
    _items[cid] = Item{size, _sequence++};
    _used += size;
    return {};
}

bool ContentStore::remove(const std::string &cid) {
    std::lock_guard lock(_mutex);
    const auto it = _items.find(cid);
    if (it == _items.end())
        return false;
    std::error_code ec;
    fs::remove(_dir / cid, ec);
    // A failed delete still counts when the file is gone anyway, so the table never keeps an item
    // without a file.
    if (ec && fs::exists(_dir / cid))
        return false;
    _used -= it->second.size;
    _items.erase(it);
    return true;
}

std::uint64_t ContentStore::removeUpTo(std::uint64_t bytes, std::chrono::milliseconds pace,
                                       const std::atomic<bool> &cancelled) {
    std::uint64_t freed = 0;
    while (freed < bytes && !cancelled.load()) {
        std::string victim;
        fs::path file;
        {
            std::lock_guard lock(_mutex);
            if (_items.empty())
                break;
            // The map is keyed by id, so the oldest item is found by a linear scan over order
            // numbers.
            const auto oldest =
                std::min_element(_items.begin(), _items.end(), [](const auto &a, const auto &b) {
                    return a.second.order < b.second.order;
                });
            victim = oldest->first;
            file = _dir / victim;
            std::error_code ec;
            fs::remove(file, ec);
            if (ec && fs::exists(file))
                break; // cannot delete: leave the rest for a later release
            // Whole items are freed, so the total can overshoot: asked for 10 with items of 8 and
            // 8, it frees 16.
            freed += oldest->second.size;
            _used -= oldest->second.size;
            _items.erase(oldest);
        }
        // The pause comes outside the lock, so other calls can use the store between deletions.
        if (pace.count() > 0)
            std::this_thread::sleep_for(pace);
    }
    return freed;
}

} // namespace nodecore
