#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace nodecore {

// The node's Ed25519 identity, kept in the repository as "node.key" (owner-only).
// The file holds the 32-byte seed as lowercase hex on one line.
class NodeKey {
public:
    // Loads the key of `repoPath`, creating it on first use. On failure returns nullopt
    // and says why in `error`.
    static std::optional<NodeKey> loadOrCreate(const std::filesystem::path &repoPath, std::string &error);

    static constexpr const char *fileName = "node.key";

    NodeKey() = default;
    NodeKey(const NodeKey &other);
    NodeKey &operator=(const NodeKey &other);
    ~NodeKey();

    // Detached signature of the bytes of `message`, lowercase hex.
    std::string signHex(const std::string &message) const;
    std::string publicKeyHex() const;

private:
    unsigned char _secret[64] = {};
    unsigned char _public[32] = {};
};

std::string toHex(const unsigned char *data, size_t size);
bool fromHex(const std::string &hex, unsigned char *out, size_t size);

} // namespace nodecore
