#pragma once

#include "outcome.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace nodecore {

// What the daemon reads of the repository's "config.toml". A missing file or key keeps
// the default below; a key of the wrong type makes the whole file invalid.
struct NodeConfig {
    std::string token;            // Basic.Token
    std::string locatorURL;       // Network.LocatorURL
    std::string storagePath;      // Storage.Path, absolute once loaded
    std::int64_t storageGB = 2;   // Storage.StorageGB
    std::int64_t bandwidthUp = 0; // Bandwidth.BandwidthUp, MB/s, 0 = unlimited
    std::int64_t bandwidthDown = 0;
    std::int64_t netflowUp = 0; // Netflow.NetflowUp, GB, 0 = unlimited
    std::int64_t netflowDown = 0;

    static constexpr const char *fileName = "config.toml";

    // Reads `repo`/config.toml. Codes: -990 unreadable, -992 not TOML or a value of the
    // wrong type, -991 a storage path that is relative or empty.
    static Outcome load(const std::filesystem::path &repo, NodeConfig &out);
};

// Sets Basic.Token in `repo`/config.toml to `token`, keeping every other line of the file as
// it is (comments, order, other values). The file is replaced atomically.
Outcome writeToken(const std::filesystem::path &repo, const std::string &token);

// The node token: standard Base64 of the JSON text {"node_id": ..., "area_id": ...}.
std::string makeToken(const std::string &nodeId, const std::string &areaId);

} // namespace nodecore
