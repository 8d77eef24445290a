#pragma once

#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devnet {

// One item of the content store: node content or a client installer. Its bytes are generated
// from its seed, so the store keeps nothing on disk and any byte range can be made on demand.
// Its content id is derived from those bytes ("hv" + the first 40 hex digits of their SHA-256),
// computed on first use and kept: hashing the whole catalogue takes a few hundred milliseconds,
// too long for every start of the devnet.
struct ContentItem {
    std::string seed;
    uint64_t size = 0;
    std::string version;  // installers only
    std::string platform; // installers only: "windows" or "linux"
};

class Catalogue {
public:
    Catalogue();

    const std::vector<ContentItem> &nodeContent() const { return _nodeContent; }
    // Every installer, oldest release first, each release's platforms together.
    std::vector<const ContentItem *> installers() const;
    // The item whose content id is `cid`, or null.
    const ContentItem *find(const std::string &cid) const;
    // The installer of a release for a platform ("windows" or "linux"); made on first use
    // (for releases announced through the control endpoint). Null past the catalogue's limit.
    const ContentItem *installer(const std::string &version, const std::string &platform);
    // sha256 of the item's bytes, hex, and the content id derived from it.
    std::string sha256(const ContentItem &item) const;
    std::string cid(const ContentItem &item) const;

    static std::string cidOfDigest(const std::string &sha256Hex);
    static bool isContentId(const std::string &text);
    static void fill(const std::string &seed, uint64_t offset, size_t length, char *out);
    static constexpr const char *platforms[] = {"windows", "linux"};

private:
    std::vector<ContentItem> _nodeContent;
    std::deque<ContentItem> _installers; // grows at the back only, so references stay valid
    mutable std::mutex _mutex;
    mutable std::map<std::string, std::string> _hashes;        // seed -> sha256 hex
    mutable std::map<std::string, const ContentItem *> _byCid; // items whose id is known
};

} // namespace devnet
