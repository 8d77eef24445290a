/*
 * Holds the devnet's whole in-memory world (nodes, identity codes, reports, click counts, access
 * points, release and testnet allow-list), seeds it repeatably from `seed`, and saves it as
 * state.json in the data folder. The constructor picks the uploads folder and then calls reset, so
 * seed data is in place before load merges a saved state over it. Changes set `dirty`, and
 * saveIfDirty or commit write toJson through writeDurably, clearing the flag only once the file is
 * on disk. Reward figures come from hashes of node ids, dates and the seed, so one seed gives the
 * same history on every run.
 */
#include "State.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace devnet {

namespace fs = std::filesystem;

namespace {

// Builds a version-4-shaped UUID text from seed and index alone: `a` fills the first three groups,
// with a literal 4 as version digit, and `b` fills the last two, the fourth getting the top bits
// 10 from 0x8000 and 14 hash bits.
std::string seededUuid(uint64_t seed, int index) {
    const uint64_t a = splitmix64(seed * 31 + index);
    const uint64_t b = splitmix64(a ^ 0x5bd1e995);
    // 36 characters plus the terminator fit in 40.
    char buf[40];
    std::snprintf(
        buf, sizeof buf, "%08llx-%04llx-4%03llx-%04llx-%012llx", static_cast<unsigned long long>(a >> 32),
        static_cast<unsigned long long>((a >> 16) & 0xffff), static_cast<unsigned long long>(a & 0xfff),
        static_cast<unsigned long long>(0x8000 | ((b >> 48) & 0x3fff)),
        static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return buf;
}

// Derives the wallet from the user id alone: "hv1" plus the FNV-1a hash and its splitmix64 mix as
// two 16-digit hex halves, so one user always gets the same 35-character wallet.
std::string walletFor(const std::string &userId) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "hv1%016llx%016llx", static_cast<unsigned long long>(fnv1a(userId)),
                  static_cast<unsigned long long>(splitmix64(fnv1a(userId))));
    return buf;
}

} // namespace

// The uploads folder is set before reset because reset empties it when the devnet owns it; errors
// go into `ec` and are otherwise ignored.
State::State(uint64_t seed, fs::path dataDir) : seed(seed), dataDir(std::move(dataDir)) {
    std::error_code ec;
    if (this->dataDir.empty()) {
        // Without a data folder each run gets its own folder under the system temporary folder,
        // named with 12 random hex digits.
        _uploadsDir = fs::temp_directory_path(ec) / ("halvo-devnet-uploads-" + randomHex(6));
        _ownUploadsDir = true;
    } else {
        _uploadsDir = this->dataDir / "uploads";
    }
    fs::create_directories(_uploadsDir, ec);
    reset();
}

// Only a folder this run created is removed; a data folder's uploads are never touched.
State::~State() {
    std::error_code ec;
    if (_ownUploadsDir)
        fs::remove_all(_uploadsDir, ec);
}

// Nodes are not seeded, so after reset no node exists until one registers again.
void State::reset() {
    nodes.clear();
    codes.clear();
    reports.clear();
    clicks.clear();
    ads = json::object();
    challenges.clear();
    if (_ownUploadsDir) {
        // This run's pictures are runtime state; saved ones (a data folder) stay.
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(_uploadsDir, ec))
            fs::remove(entry.path(), ec);
    }
    // "syd-1" is down with no delay; the others answer after 20 to 450 ms.
    locators = {{"hk-1", "Hong Kong 1", "asia-hk", 20, false},
                {"sg-1", "Singapore 1", "asia-sg", 60, false},
                {"fra-1", "Frankfurt 1", "europe-de", 150, false},
                {"us-west-1", "US West 1", "america-us", 280, false},
                {"sao-1", "Sao Paulo 1", "america-br", 450, false},
                {"syd-1", "Sydney 1", "oceania-au", 0, true, false}};
    // The last part is 2 to 251: seed 7 gives 203.0.113.9.
    publicIp = "203.0.113." + std::to_string(2 + seed % 250);
    testnetAllow = {publicIp};
    ipLimit = 3;

    const int64_t now = unixSeconds();
    const char *users[] = {"ada@example.net", "lin@example.net"};
    for (int i = 0; i < 2; ++i) {
        // Both seeded codes are 20 days old; seededUuid is repeatable, so index 0 below gives the
        // first code's key again.
        IdentityCode c{seededUuid(seed, i), users[i], walletFor(users[i]), now - 86400 * 20};
        codes[c.code] = c;
    }
    const std::string firstCode = seededUuid(seed, 0);
    struct Seeded {
        int type, state;
        double reward;
        const char *text;
    } seeded[] = {{3, 1, 0, "The node shows offline after waking from sleep"},
                  {3, 2, 12.5, "Storage size resets to 8 GB after a restart"},
                  {1, 3, 0, "Please add a dark chart colour"}};
    // id is incremented before createdAt is computed, so report 1 is dated 8 days ago, report 2
    // seven and report 3 six, each updated an hour later.
    int64_t id = 1;
    for (const auto &s : seeded) {
        Report r;
        r.id = id++;
        // All three seeded reports belong to the first user and code and keep autoProcess false,
        // so advanceReports never moves them.
        r.fields = json{{"code", firstCode},     {"node_id", ""},
                        {"email", users[0]},     {"telegram_id", "@ada_devnet"},
                        {"description", s.text}, {"feedback_type", s.type},
                        {"pics", "[]"}};
        r.state = s.state;
        r.rewardType = s.state == 2 ? "QRX3" : "";
        r.reward = s.reward;
        r.createdAt = now - 86400 * (10 - id);
        r.updatedAt = r.createdAt + 3600;
        reports.push_back(r);
    }
    release = {"1.3.0", "", "", "Faster start, steadier access-point switching, clearer logs.",
               "启动更快，接入点切换更稳定，日志更清晰。"};
    // After a reset the next saveIfDirty writes the seed data to the data folder.
    dirty = true;
}

IdentityCode State::issueCode(const std::string &userId) {
    IdentityCode c;
    c.code = uuidV4();
    c.userId = userId.empty() ? "member-" + c.code.substr(0, 8) + "@example.net" : userId;
    c.wallet = walletFor(c.userId);
    c.issuedAt = unixSeconds();
    codes[c.code] = c;
    dirty = true;
    return c;
}

bool State::isOnline(const Node &node, int64_t nowMs) const {
    // A heartbeat of 0 means never; at exactly 30000 ms the node is already offline.
    return node.lastHeartbeatMs > 0 && nowMs - node.lastHeartbeatMs < 30000;
}

double State::ratePerHour(const Node &node) const {
    // Fixed per node id: 0.60 to 1.49 per hour.
    return 0.6 + static_cast<double>(fnv1a(node.id) % 90) / 100.0;
}

// Dates with credited seconds, and today even without any, pay real online time, e.g. 7200 s at
// 0.8 per hour gives 1.6; other dates get a repeatable history from id, date and seed.
double State::dayReward(const Node &node, const std::string &date, const std::string &today) const {
    auto it = node.onlineSeconds.find(date);
    if (it != node.onlineSeconds.end() || date == today)
        return ratePerHour(node) * (it == node.onlineSeconds.end() ? 0.0 : it->second) / 3600.0;
    const uint64_t h = splitmix64(fnv1a(node.id + date) ^ seed);
    // About one past day in eight earns nothing.
    if (h % 8 == 0)
        return 0; // a day the node was off
    // 6.00 to 24.99 hours: h % 1900 = 250 gives 8.5.
    const double hours = 6 + static_cast<double>(h % 1900) / 100.0;
    return ratePerHour(node) * hours;
}

double State::rewardBefore(const Node &node) const {
    // Fixed per node and seed: 50.00 to 449.99.
    return 50 + static_cast<double>(splitmix64(fnv1a(node.id) ^ seed) % 40000) / 100.0;
}

// `now` is Unix seconds like createdAt; only pending reports that asked for automatic processing
// change, each getting 5 QRX3 once 30 s have passed.
void State::advanceReports(int64_t now) {
    for (auto &r : reports)
        if (r.state == 1 && r.autoProcess && now - r.createdAt >= 30) {
            r.state = 2;
            r.rewardType = "QRX3";
            r.reward = 5;
            r.updatedAt = now;
            dirty = true;
        }
}

// The pointer refers into `locators` and is valid only until that vector changes, as in reset.
const Locator *State::locator(const std::string &name) const {
    for (const auto &l : locators)
        if (l.name == name)
            return &l;
    return nullptr;
}

// Saves only the lasting part: node address, session, heartbeats and jobs, plus ads and
// challenges, are left out and start empty after a load.
json State::toJson() const {
    json j;
    j["nodes"] = json::array();
    for (const auto &[id, n] : nodes) {
        json online = json::object();
        for (const auto &[d, s] : n.onlineSeconds)
            online[d] = s;
        j["nodes"].push_back({{"id", n.id},
                              {"public_key", n.publicKey},
                              {"area_id", n.areaId},
                              {"registered_at", n.registeredAt},
                              {"online_seconds", online},
                              {"stored", n.stored},
                              {"used_bytes", n.usedBytes},
                              {"storage_gb", n.storageGb},
                              {"bound_code", n.boundCode},
                              {"served_bytes", n.servedBytes},
                              {"free_up_at", n.freeUpAt}});
    }
    j["codes"] = json::array();
    for (const auto &[k, c] : codes)
        j["codes"].push_back({{"code", c.code},
                              {"user_id", c.userId},
                              {"wallet_address", c.wallet},
                              {"issued_at", c.issuedAt}});
    j["reports"] = json::array();
    for (const auto &r : reports)
        j["reports"].push_back({{"id", r.id},
                                {"fields", r.fields},
                                {"state", r.state},
                                {"reward_type", r.rewardType},
                                {"reward", r.reward},
                                {"created_at", r.createdAt},
                                {"updated_at", r.updatedAt},
                                {"auto", r.autoProcess},
                                {"received", r.received}});
    // JSON keys are texts, so integer ids are written as strings and read back with stoi.
    j["clicks"] = json::object();
    for (const auto &[id, n] : clicks)
        j["clicks"][std::to_string(id)] = n;
    j["release"] = {{"version", release.version},
                    {"url", release.url},
                    {"description_en", release.descriptionEn},
                    {"description_cn", release.descriptionCn}};
    // Presence of explicit_cid records cidSet, so an empty cid survives a round trip.
    if (release.cidSet)
        j["release"]["explicit_cid"] = release.cid;
    j["public_ip"] = publicIp;
    j["testnet_allow"] = testnetAllow;
    j["ip_limit"] = ipLimit;
    return j;
}

// Merges into the seeded state: nodes and codes are added over the maps, keeping seeded codes;
// reports replace the seeded ones only when "reports" exists; missing fields take defaults, or
// current values for release version, IP, allow-list and limit.
void State::fromJson(const json &j) {
    for (const auto &n : j.value("nodes", json::array())) {
        Node node;
        node.id = n.value("id", "");
        node.publicKey = n.value("public_key", "");
        node.areaId = n.value("area_id", "");
        node.registeredAt = n.value("registered_at", int64_t(0));
        const json online = n.value("online_seconds", json::object());
        for (const auto &[d, s] : online.items())
            node.onlineSeconds[d] = s.get<double>();
        for (const auto &c : n.value("stored", json::array()))
            node.stored.insert(c.get<std::string>());
        node.usedBytes = n.value("used_bytes", uint64_t(0));
        node.storageGb = n.value("storage_gb", 0);
        node.boundCode = n.value("bound_code", "");
        node.servedBytes = n.value("served_bytes", uint64_t(0));
        node.freeUpAt = n.value("free_up_at", int64_t(0));
        // Entries with an empty id or code are dropped, as they would share the empty key.
        if (!node.id.empty())
            nodes[node.id] = node;
    }
    for (const auto &c : j.value("codes", json::array())) {
        IdentityCode code{c.value("code", ""), c.value("user_id", ""), c.value("wallet_address", ""),
                          c.value("issued_at", int64_t(0))};
        if (!code.code.empty())
            codes[code.code] = code;
    }
    if (j.contains("reports")) {
        reports.clear();
        for (const auto &r : j["reports"]) {
            Report rep;
            rep.id = r.value("id", int64_t(0));
            rep.fields = r.value("fields", json::object());
            rep.state = r.value("state", 1);
            rep.rewardType = r.value("reward_type", "");
            rep.reward = r.value("reward", 0.0);
            rep.createdAt = r.value("created_at", int64_t(0));
            rep.updatedAt = r.value("updated_at", int64_t(0));
            rep.autoProcess = r.value("auto", false);
            reports.push_back(rep);
        }
    }
    const json clickCounts = j.value("clicks", json::object());
    for (const auto &[id, n] : clickCounts.items())
        clicks[std::stoi(id)] = n.get<int>();
    if (j.contains("release")) {
        const auto &r = j["release"];
        release = {
            r.value("version", release.version), r.value("explicit_cid", ""),   r.value("url", ""),
            r.value("description_en", ""),       r.value("description_cn", ""), r.contains("explicit_cid")};
    }
    publicIp = j.value("public_ip", publicIp);
    testnetAllow = j.value("testnet_allow", testnetAllow);
    ipLimit = j.value("ip_limit", ipLimit);
}

// Call once after construction; a missing file keeps the seed data, and a damaged one is reported
// and also keeps it, with dirty still true.
void State::load() {
    if (dataDir.empty())
        return;
    std::error_code ec;
    fs::create_directories(dataDir / "uploads", ec);
    std::ifstream in(dataDir / "state.json");
    if (!in)
        return;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad text parses to a discarded value, which is not an object.
    const json j = json::parse(text.str(), nullptr, false);
    if (!j.is_object()) {
        std::cerr << "halvo-devnet: " << (dataDir / "state.json").string()
                  << " is damaged; starting from seed data\n";
        return;
    }
    fromJson(j);
    dirty = false;
}

// A failed write leaves dirty set, so the next call retries.
void State::saveIfDirty() {
    if (dirty)
        (void)commit();
}

// Without a data folder nothing is written and dirty stays as it is; otherwise the whole state is
// rewritten each time.
bool State::commit() {
    if (dataDir.empty())
        return true;
    const fs::path target = dataDir / "state.json";
    const std::string why = writeDurably(target, toJson().dump(1));
    if (!why.empty()) {
        std::cerr << "halvo-devnet: " << why << "\n";
        return false;
    }
    dirty = false;
    return true;
}

} // namespace devnet
