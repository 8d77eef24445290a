#pragma once

#include "Util.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace devnet {

struct ServeJob {
    std::string id;
    std::string cid;
    int64_t created = 0;
};

struct Node {
    std::string id;
    std::string publicKey;
    std::string areaId;
    std::string ip = "127.0.0.1";
    std::string session; // not persisted: the engine registers again after a restart
    int64_t registeredAt = 0;
    int64_t lastHeartbeatMs = 0; // last successful heartbeat
    int64_t heartbeats = 0;
    std::map<std::string, double> onlineSeconds; // local date -> seconds credited
    std::set<std::string> stored;
    uint64_t usedBytes = 0;
    int storageGb = 0;
    std::string boundCode;
    uint64_t servedBytes = 0;
    std::vector<ServeJob> queuedJobs;         // handed out with the next heartbeat
    std::map<std::string, ServeJob> openJobs; // handed out, waiting for the upload
    int64_t freeUpAt = 0;                     // last free-up request, Unix seconds
    uint64_t keepAtMostBytes = 0;             // > 0 while a free-up is dropping content
};

struct IdentityCode {
    std::string code;
    std::string userId;
    std::string wallet;
    int64_t issuedAt = 0;
};

struct Report {
    int64_t id = 0;
    json fields; // the report's own keys as sent, plus node_id and email
    int state = 1;
    std::string rewardType;
    double reward = 0;
    int64_t createdAt = 0;
    int64_t updatedAt = 0;
    bool autoProcess = false; // new reports are processed by themselves after 30 s
    // What the client sent besides the record: "lang" (the Lang header) and the two log
    // excerpts "log" and "benefit_log" as texts; shown by /control/state only, not listed.
    json received = json::object();
};

// An access point. `down`: answers 503 after its delay. `silent`: never answers its ping in
// time: holds the request for its delay (30 s when 0) and then drops it with 504.
struct Locator {
    std::string name;
    std::string title;
    std::string area;
    int delayMs = 0;
    bool down = false;
    bool silent = false;
};

// The newest release. Its installers (one per platform) and their ids come from the catalogue,
// unless a test set an explicit id (`cidSet`; an empty `cid` then means "no installer").
struct Release {
    std::string version;
    std::string cid;
    std::string url;
    std::string descriptionEn;
    std::string descriptionCn;
    bool cidSet = false;
};

// Everything the devnet knows. Services lock `mutex` while they read or change it.
class State {
public:
    State(uint64_t seed, std::filesystem::path dataDir);
    ~State();

    std::mutex mutex;
    const uint64_t seed;
    const std::filesystem::path dataDir; // empty: nothing is saved

    std::map<std::string, Node> nodes;
    std::map<std::string, IdentityCode> codes;
    std::vector<Report> reports;
    std::map<int, int> clicks;
    // Lists set through /control/ads: "banners", "notices_en", "notices_cn", "history"; a key
    // that is absent serves the seed list. Each value is sent as the reply's "list" verbatim.
    json ads = json::object();
    std::vector<Locator> locators;
    Release release;
    std::string publicIp;
    std::vector<std::string> testnetAllow;
    int ipLimit = 3;
    std::map<std::string, int64_t> challenges; // challenge -> expiry (Unix seconds)
    // Uploaded pictures are files here: `dataDir`/uploads, or a folder of this run's own under the
    // system's temporary folder (removed when the devnet ends) when there is no data folder.
    const std::filesystem::path &uploadsDir() const { return _uploadsDir; }
    // The largest upload taken (the file part's bytes); larger ones are refused with err 1001.
    uint64_t maxUploadBytes = 64ULL * 1024 * 1024;
    bool dirty = false;

    // Back to the seed data (runtime state forgotten).
    void reset();
    // Reads the saved state of the data folder, if any. Call once before serving.
    void load();
    // Writes the state to the data folder when it changed; the caller holds the lock.
    void saveIfDirty();
    // Writes the state to the data folder now, so that what a reply confirms survives a crash
    // or a kill of the devnet; true when it is on disk (always without a data folder). The
    // caller holds the lock and confirms nothing when this fails.
    bool commit();

    IdentityCode issueCode(const std::string &userId);
    bool isOnline(const Node &node, int64_t nowMs) const;
    double ratePerHour(const Node &node) const;
    // Reward of one local date: what the node really earned while the devnet ran, else history.
    double dayReward(const Node &node, const std::string &date, const std::string &today) const;
    double rewardBefore(const Node &node) const;
    // Moves reports along: pending for 30 s, then processed with a reward.
    void advanceReports(int64_t now);
    const Locator *locator(const std::string &name) const;

    json toJson() const;

private:
    void fromJson(const json &j);

    std::filesystem::path _uploadsDir;
    bool _ownUploadsDir = false;
};

} // namespace devnet
