// The assets folder of a client of the devnet: the node configuration asset and client.toml.
#include "Devnet.h"

#include <fstream>

namespace devnet {

namespace fs = std::filesystem;

namespace {

// Writes the text to path + ".tmp" and then renames it over path, so a reader of path sees either
// the old file or the whole new one; on failure it sets error and returns false.
bool writeFile(const fs::path &path, const std::string &text, std::string &error) {
    const fs::path temp = path.string() + ".tmp";
    {
        // trunc drops anything an earlier run left in the temp file; binary keeps each "\n"
        // unchanged on Windows.
        std::ofstream out(temp, std::ios::trunc | std::ios::binary);
        out << text;
        // Flushing before the check makes a failed write show up in the stream state while the
        // file is still open.
        out.flush();
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    // The error_code overload reports failure without throwing; rename replaces an existing
    // destination file.
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot replace " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Adds no escaping; the addresses built here contain no quote or backslash.
std::string quoted(const std::string &text) {
    return "\"" + text + "\"";
}

} // namespace

bool emitAssets(int port, const fs::path &dir, std::string &error) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::error_code ec;
    // Creates dir itself too if needed, and does not fail when the folders already exist.
    fs::create_directories(dir / "configs", ec);
    if (ec) {
        error = "cannot create " + (dir / "configs").string() + ": " + ec.message();
        return false;
    }
    const std::string config = "[Network]\n"
                               "APIURL = " +
                               quoted(base + "/rest") +
                               "\n"
                               "WebServerURL = " +
                               quoted(base + "/nodeinfo") +
                               "\n"
                               "LocatorURL = " +
                               quoted(base + "/ap/hk-1") +
                               "\n"
                               "NodeInfoURL = " +
                               quoted(base + "/web/node/") +
                               "\n"
                               "\n[Bandwidth]\nBandwidthUp = 0\nBandwidthDown = 0\n"
                               "\n[Netflow]\nNetflowUp = 0\nNetflowDown = 0\n"
                               "\n[Storage]\nPath = \"./storage\"\nStorageGB = 8\n"
                               "\n[Memory]\nMemoryGB = 1\n"
                               "\n[CPU]\nCores = 1\n"
                               "\n[Basic]\nToken = \"\"\n";
    // Builds a TOML array of numbered addresses: list("/ip/", 2) gives two lines, ".../ip/1" and
    // ".../ip/2", each ending in a comma, which TOML allows after the last element.
    auto list = [&](const std::string &prefix, int n) {
        std::string out = "[\n";
        for (int i = 1; i <= n; ++i)
            out += "  " + quoted(base + prefix + std::to_string(i)) + ",\n";
        return out + "]";
    };
    const std::string client = "# Addresses of the local Halvo network on port " + std::to_string(port) +
                               " (written by halvo-devnet --emit-assets).\n"
                               "[Client]\n"
                               "LocationURL = " +
                               quoted(base + "/location") +
                               "\n"
                               "TestnetActivityURL = " +
                               quoted(base + "/testnet") +
                               "\n"
                               "IPEchoURLs = " +
                               list("/ip/", 7) +
                               "\n"
                               "IPEchoRandomURLs = " +
                               list("/iprand/", 9) +
                               "\n"
                               "OfficialSiteURL = " +
                               quoted(base + "/web/") +
                               "\n"
                               "DiscordURL = " +
                               quoted(base + "/web/community/discord") +
                               "\n"
                               "TelegramURL = " +
                               quoted(base + "/web/community/telegram") +
                               "\n"
                               "TwitterURL = " +
                               quoted(base + "/web/community/twitter") +
                               "\n"
                               "DownloadPageURL = " +
                               quoted(base + "/web/download") +
                               "\n"
                               "FaultGuideURLEn = " +
                               quoted(base + "/web/docs/en/fault-guide") +
                               "\n"
                               "FaultGuideURLCn = " +
                               quoted(base + "/web/docs/cn/fault-guide") +
                               "\n"
                               "HelpDocURLEn = " +
                               quoted(base + "/web/docs/en/help") +
                               "\n"
                               "HelpDocURLCn = " +
                               quoted(base + "/web/docs/cn/help") +
                               "\n"
                               "IdentityCodeDocURLEn = " +
                               quoted(base + "/web/docs/en/identity-code") +
                               "\n"
                               "IdentityCodeDocURLCn = " +
                               quoted(base + "/web/docs/cn/identity-code") +
                               "\n"
                               "AwardDocURLEn = " +
                               quoted(base + "/web/docs/en/rewards") +
                               "\n"
                               "AwardDocURLCn = " +
                               quoted(base + "/web/docs/cn/rewards") +
                               "\n"
                               "TestnetGuideURLEn = " +
                               quoted(base + "/web/docs/en/testnet4") +
                               "\n"
                               "TestnetGuideURLCn = " +
                               quoted(base + "/web/docs/cn/testnet4") +
                               "\n"
                               "WaitlistURL = " +
                               quoted(base + "/web/waitlist") + "\n";
    // && stops at the first failure, so client.toml is not written when config.toml fails, and
    // error holds that first message.
    return writeFile(dir / "configs" / "config.toml", config, error) &&
           writeFile(dir / "client.toml", client, error);
}

} // namespace devnet
