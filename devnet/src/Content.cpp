#include "Content.h"

#include "Util.h"

#include <sodium.h>

namespace devnet {

Catalogue::Catalogue() {
    for (int i = 0; i < 24; ++i) {
        const uint64_t kib = 256ULL << (i % 5); // 256 KiB .. 4 MiB
        _nodeContent.push_back({cidFor("content-" + std::to_string(i)), kib * 1024, ""});
    }
    _installers.reserve(64); // never reallocated, so references to installers stay valid
    _installers.push_back({cidFor("installer-1.2.0"), 6ULL * 1024 * 1024 + 1234, "1.2.0"});
    _installers.push_back({cidFor("installer-1.3.0"), 8ULL * 1024 * 1024 + 4321, "1.3.0"});
}

std::string Catalogue::cidFor(const std::string &label) {
    std::string hex;
    for (uint64_t i = 0; hex.size() < 40; ++i) {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx",
                      static_cast<unsigned long long>(splitmix64(fnv1a(label) + i)));
        hex += buf;
    }
    return "hv" + hex.substr(0, 40);
}

const ContentItem *Catalogue::find(const std::string &cid) const {
    std::lock_guard lock(_mutex);
    for (const auto &item : _nodeContent)
        if (item.cid == cid)
            return &item;
    for (const auto &item : _installers)
        if (item.cid == cid)
            return &item;
    return nullptr;
}

const ContentItem &Catalogue::addInstaller(const std::string &version) {
    std::lock_guard lock(_mutex);
    const std::string cid = cidFor("installer-" + version);
    for (const auto &item : _installers)
        if (item.cid == cid)
            return item;
    if (_installers.size() >= 64)
        return _installers.back();
    _installers.push_back({cid, 4ULL * 1024 * 1024 + (fnv1a(version) % 65536), version});
    return _installers.back();
}

void Catalogue::fill(const std::string &cid, uint64_t offset, size_t length, char *out) {
    const uint64_t key = fnv1a(cid);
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
        auto it = _hashes.find(item.cid);
        if (it != _hashes.end())
            return it->second;
    }
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    std::string buf(1 << 16, '\0');
    for (uint64_t off = 0; off < item.size; off += buf.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), item.size - off));
        fill(item.cid, off, n, buf.data());
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char *>(buf.data()), n);
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, digest);
    const std::string hex = toHex(digest, sizeof digest);
    std::lock_guard lock(_mutex);
    _hashes[item.cid] = hex;
    return hex;
}

} // namespace devnet
