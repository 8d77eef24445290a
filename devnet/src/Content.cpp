/*
 * Keeps the devnet's content store: a fixed set of node-content items and installer releases. Each
 * item's bytes come from its seed through fill, so no bytes are stored. Hashes are computed only
 * on demand, with libsodium's SHA-256, and cached under _mutex in two maps: _hashes (seed to hex)
 * and _byCid (content id to item). find looks up the cache first and hashes the remaining items
 * only on a miss. installer can add releases after construction, up to a fixed cap.
 */
#include "Content.h"

#include "Util.h"

#include <sodium.h>

namespace devnet {

namespace {

// A release's installer size per platform: a few MiB, the same on every run.
uint64_t installerSize(const std::string &version, const std::string &platform) {
    // Releases 1.2.0 and 1.3.0 have fixed sizes; any other version gets 4 MiB plus an FNV-1a
    // remainder below 65536, so the same version and platform always give the same size.
    if (version == "1.2.0")
        return 6ULL * 1024 * 1024 + (platform == "linux" ? 777 : 1234);
    if (version == "1.3.0")
        return 8ULL * 1024 * 1024 + (platform == "linux" ? 8765 : 4321);
    return 4ULL * 1024 * 1024 + (fnv1a(version + "-" + platform) % 65536);
}

// With two platforms this caps the installer list at 128 items.
constexpr size_t maxReleases = 64;

} // namespace

Catalogue::Catalogue() {
    for (int i = 0; i < 24; ++i) {
        // i % 5 cycles the shift: i = 0 gives 256 KiB, i = 4 gives 4096 KiB, and i = 5 starts
        // again at 256 KiB.
        const uint64_t kib = 256ULL << (i % 5); // 256 KiB .. 4 MiB
        _nodeContent.push_back({"content-" + std::to_string(i), kib * 1024, "", ""});
    }
    for (const char *version : {"1.2.0", "1.3.0"})
        for (const char *platform : platforms)
            _installers.push_back({std::string("installer-") + version + "-" + platform,
                                   installerSize(version, platform), version, platform});
}

std::string Catalogue::cidOfDigest(const std::string &sha256Hex) {
    // 64 hex digits of a digest become "hv" plus their first 40, a 42-character id.
    return "hv" + sha256Hex.substr(0, 40);
}

// Accepts only "hv" followed by exactly 40 lowercase hex digits.
bool Catalogue::isContentId(const std::string &text) {
    if (text.size() != 42 || text.compare(0, 2, "hv") != 0)
        return false;
    for (size_t i = 2; i < text.size(); ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return false;
    return true;
}

std::vector<const ContentItem *> Catalogue::installers() const {
    std::lock_guard lock(_mutex);
    std::vector<const ContentItem *> out;
    for (const auto &item : _installers)
        out.push_back(&item);
    return out;
}

const ContentItem *Catalogue::find(const std::string &cid) const {
    if (!isContentId(cid))
        return nullptr;
    // Items whose hash is not yet cached are collected under the lock, then hashed after it is
    // released, so other callers are not held up by the hashing.
    std::vector<const ContentItem *> unknown;
    {
        std::lock_guard lock(_mutex);
        const auto it = _byCid.find(cid);
        if (it != _byCid.end())
            return it->second;
        for (const auto &item : _nodeContent)
            if (!_hashes.count(item.seed))
                unknown.push_back(&item);
        for (const auto &item : _installers)
            if (!_hashes.count(item.seed))
                unknown.push_back(&item);
    }
    // Ids handed out before are known; a stranger one costs hashing the rest once.
    for (const ContentItem *item : unknown)
        if (this->cid(*item) == cid)
            return item;
    return nullptr;
}

// Searches by seed first, so asking twice for the same release returns the same item.
const ContentItem *Catalogue::installer(const std::string &version, const std::string &platform) {
    std::lock_guard lock(_mutex);
    const std::string seed = "installer-" + version + "-" + platform;
    for (const auto &item : _installers)
        if (item.seed == seed)
            return &item;
    if (_installers.size() >= maxReleases * std::size(platforms))
        return nullptr;
    _installers.push_back({seed, installerSize(version, platform), version, platform});
    return &_installers.back();
}

// Each 8-byte block of the stream is one splitmix64 value of the seed key mixed with the block
// number, written low byte first. With offset 13, the first byte written is byte 5 of block 1, so
// any range equals the same slice of the whole stream.
void Catalogue::fill(const std::string &seed, uint64_t offset, size_t length, char *out) {
    const uint64_t key = fnv1a(seed);
    for (size_t i = 0; i < length;) {
        const uint64_t pos = offset + i;
        const uint64_t block = pos / 8;
        const uint64_t v = splitmix64(key ^ (block * 0x9e3779b97f4a7c15ULL));
        for (unsigned b = pos % 8; b < 8 && i < length; ++b, ++i)
            out[i] = static_cast<char>((v >> (8 * b)) & 0xff);
    }
}

std::string Catalogue::sha256(const ContentItem &item) const {
    {
        std::lock_guard lock(_mutex);
        auto it = _hashes.find(item.seed);
        if (it != _hashes.end())
            return it->second;
    }
    // On a cache miss the hash runs outside the lock in 64 KiB chunks. Two threads may hash the
    // same item at once; both store the same value.
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    std::string buf(1 << 16, '\0');
    for (uint64_t off = 0; off < item.size; off += buf.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), item.size - off));
        fill(item.seed, off, n, buf.data());
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char *>(buf.data()), n);
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, digest);
    const std::string hex = toHex(digest, sizeof digest);
    std::lock_guard lock(_mutex);
    _hashes[item.seed] = hex;
    // Registering the id lets find answer later lookups of it from the map without hashing.
    _byCid[cidOfDigest(hex)] = &item;
    return hex;
}

std::string Catalogue::cid(const ContentItem &item) const {
    return cidOfDigest(sha256(item));
}

} // namespace devnet
