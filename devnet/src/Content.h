#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devnet {

// One item of the content store: node content or a client installer. Its bytes are generated
// from its cid, so the store keeps nothing on disk and any byte range can be made on demand.
struct ContentItem {
    std::string cid;
    uint64_t size = 0;
    std::string version; // installers only
};

class Catalogue {
public:
    Catalogue();

    const std::vector<ContentItem> &nodeContent() const { return _nodeContent; }
    const std::vector<ContentItem> &installers() const { return _installers; }
    const ContentItem *find(const std::string &cid) const;
    // Adds an installer for a release announced through the control endpoint.
    const ContentItem &addInstaller(const std::string &version);
    // sha256 of the item's bytes, hex; computed once and kept.
    std::string sha256(const ContentItem &item) const;

    static std::string cidFor(const std::string &label);
    static void fill(const std::string &cid, uint64_t offset, size_t length, char *out);

private:
    std::vector<ContentItem> _nodeContent;
    std::vector<ContentItem> _installers;
    mutable std::mutex _mutex;
    mutable std::map<std::string, std::string> _hashes;
};

} // namespace devnet
