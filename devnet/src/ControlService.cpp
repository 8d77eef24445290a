// Test control: fault rules, identity codes, public IP, allow-list, IP limit, access points,
// the published release, online time and serve jobs.
#include "Devnet.h"

#include <algorithm>
#include <regex>

namespace devnet {

namespace {

// An empty body counts as an empty object, so an endpoint whose fields are all optional can be
// posted with no body. On bad JSON it answers 400 with code 1001 and returns false, and the caller
// then just returns.
bool body(const httplib::Request &req, httplib::Response &res, json &out) {
    if (req.body.empty()) {
        out = json::object();
        return true;
    }
    if (parseObject(req.body, out))
        return true;
    replyErr(res, 1001, "Invalid request parameters", 400);
    return false;
}

} // namespace

void registerControl(Devnet &d) {
    d.on("POST", "/control/faults", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        std::string error;
        auto fault = Fault::fromJson(j, error);
        if (fault && fault->path.empty())
            error = "a rule needs a path";
        // Covers both cases: error comes from fromJson when parsing failed, or from the check
        // above when the path is empty.
        if (!fault || fault->path.empty())
            return replyErr(res, 1001, error, 400);
        replyOk(res, json{{"id", d.faults.add(*fault)}});
    });
    d.on("GET", "/control/faults", [&d](const httplib::Request &, httplib::Response &res) {
        replyOk(res, json{{"list", d.faults.list()}});
    });
    d.on("DELETE", "/control/faults", [&d](const httplib::Request &, httplib::Response &res) {
        d.faults.clear();
        replyOk(res, json::object());
    });

    d.on("POST", "/control/reset", [&d](const httplib::Request &, httplib::Response &res) {
        // The fault rules are cleared without the state lock; only the state reset below runs
        // under it.
        d.faults.clear();
        std::lock_guard lock(d.state.mutex);
        d.state.reset();
        replyOk(res, json::object());
    });

    d.on("GET", "/control/state", [&d](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(d.state.mutex);
        json j = d.state.toJson();
        const int64_t nowMs = unixMillis();
        // The online flag is computed at request time for each node, against one shared time taken
        // just above.
        for (auto &n : j["nodes"])
            n["online"] = d.state.isOnline(d.state.nodes[n["id"].get<std::string>()], nowMs);
        j["catalogue"] = json::array();
        // cid hashes each item the first time it is asked for, and here that happens while the
        // state mutex is held, so the first call can keep other handlers waiting.
        for (const auto &item : d.catalogue.nodeContent())
            j["catalogue"].push_back({{"cid", d.catalogue.cid(item)}, {"size", item.size}});
        j["installers"] = json::array();
        for (const ContentItem *item : d.catalogue.installers())
            j["installers"].push_back({{"cid", d.catalogue.cid(*item)},
                                       {"size", item->size},
                                       {"version", item->version},
                                       {"platform", item->platform}});
        replyOk(res, j);
    });

    d.on("POST", "/control/codes", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        std::lock_guard lock(d.state.mutex);
        const IdentityCode c = d.state.issueCode(j.value("user_id", ""));
        // When saving fails, the code just issued is erased again, so the codes in memory still
        // match the saved ones.
        if (!d.state.commit()) {
            d.state.codes.erase(c.code);
            return replyErr(res, 1004, "Server error: the code could not be saved", 500);
        }
        replyOk(res, json{{"code", c.code}, {"user_id", c.userId}, {"wallet_address", c.wallet}});
    });

    d.on("POST", "/control/public-ip", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        if (!isIPv4(j.value("ip", "")))
            return replyErr(res, 1001, "ip must be an IPv4 address", 400);
        std::lock_guard lock(d.state.mutex);
        // Other settings are only marked dirty; codes and bindings are committed at once instead.
        d.state.publicIp = j["ip"];
        d.state.dirty = true;
        replyOk(res, json{{"ip", d.state.publicIp}});
    });

    d.on("POST", "/control/testnet", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        if (!j.contains("allow") || !j["allow"].is_array())
            return replyErr(res, 1001, "allow must be a list", 400);
        std::lock_guard lock(d.state.mutex);
        d.state.testnetAllow.clear();
        // Entries that are not strings are dropped silently; the reply shows the list as it was
        // kept.
        for (const auto &ip : j["allow"])
            if (ip.is_string())
                d.state.testnetAllow.push_back(ip);
        d.state.dirty = true;
        replyOk(res, json{{"allow", d.state.testnetAllow}});
    });

    d.on("POST", "/control/ip-limit", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        // Requires an integer of at least 0; 0 is accepted.
        if (!j.contains("limit") || !j["limit"].is_number_integer() || j["limit"].get<int>() < 0)
            return replyErr(res, 1001, "limit must be a whole number, 0 or more", 400);
        std::lock_guard lock(d.state.mutex);
        d.state.ipLimit = j["limit"];
        d.state.dirty = true;
        replyOk(res, json{{"limit", d.state.ipLimit}});
    });

    d.on("POST", "/control/locator", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        const std::string name = j.value("name", "");
        std::lock_guard lock(d.state.mutex);
        auto &all = d.state.locators;
        auto it = std::find_if(all.begin(), all.end(), [&name](const Locator &l) { return l.name == name; });
        // remove is checked first; a request with both remove and add removes the access point and
        // adds nothing.
        if (j.value("remove", false)) {
            if (it == all.end())
                return replyErr(res, 1001, "no such access point", 404);
            all.erase(it);
            return replyOk(res, json{{"name", name}, {"removed", true}});
        }
        if (it == all.end()) {
            // A new access point joins the end of the list when asked to.
            static const std::regex valid(R"([A-Za-z0-9-]{1,40})");
            if (!j.value("add", false) || !std::regex_match(name, valid))
                return replyErr(res, 1001, "no such access point", 404);
            // A new access point takes its name as its title unless one is given, and "asia-hk" as
            // its area unless one is given.
            all.push_back({name, j.value("title", name), j.value("area", std::string("asia-hk")), 0, false});
            // push_back may invalidate it, so it is set again to the new last element.
            it = all.end() - 1;
        }
        Locator &l = *it;
        // Keys that are absent keep their current value; a delay_ms of 90000 is clamped to 60000,
        // and a negative one to 0.
        l.delayMs = std::clamp(j.value("delay_ms", l.delayMs), 0, 60000);
        l.down = j.value("down", l.down);
        l.silent = j.value("silent", l.silent);
        replyOk(res, json{{"name", l.name}, {"delay_ms", l.delayMs}, {"down", l.down}, {"silent", l.silent}});
    });

    d.on("POST", "/control/release", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        const std::string version = j.value("version", "");
        if (version.empty())
            return replyErr(res, 1001, "version is required", 400);
        Release r;
        {
            std::lock_guard lock(d.state.mutex);
            Release &s = d.state.release;
            s.version = version;
            // cidSet records whether the request named a cid at all, apart from the cid's value.
            s.cidSet = j.contains("cid");
            s.cid = j.value("cid", "");
            s.url = j.value("url", "");
            // The single "description" field sets both the English and the Chinese text; without
            // it, both keep their old values.
            s.descriptionEn = j.value("description", s.descriptionEn);
            s.descriptionCn = j.value("description", s.descriptionCn);
            d.state.dirty = true;
            // The release is copied and resolved per platform after the lock is released; "cid" in
            // the reply is the Windows one.
            r = s;
        }
        json cids = json::object();
        for (const char *platform : Catalogue::platforms)
            cids[platform] = resolveRelease(d, r, platform).cid;
        replyOk(res, json{{"version", r.version}, {"cid", cids["windows"]}, {"cids", cids}});
    });

    d.on("POST", "/control/ads", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        std::lock_guard lock(d.state.mutex);
        // reset empties the ads before the keys below are applied, so reset together with keys
        // replaces everything. Only these four keys are copied; any others are ignored.
        if (j.value("reset", false))
            d.state.ads = json::object();
        for (const char *key : {"banners", "notices_en", "notices_cn", "history"})
            if (j.contains(key))
                d.state.ads[key] = j[key];
        replyOk(res, d.state.ads);
    });

    d.on("POST", "/control/online", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        std::lock_guard lock(d.state.mutex);
        auto it = d.state.nodes.find(j.value("node_id", ""));
        if (it == d.state.nodes.end())
            return replyErr(res, 1007, "Device does not exist", 404);
        // Seconds are added to today's local-date bucket; a negative value counts as 0.
        it->second.onlineSeconds[localDate(unixSeconds())] += std::max(0.0, j.value("seconds", 0.0));
        // online: true also stamps a heartbeat at the current time.
        if (j.value("online", false))
            it->second.lastHeartbeatMs = unixMillis();
        d.state.dirty = true;
        replyOk(res, json{{"node_id", it->first}});
    });

    d.on("POST", "/control/node", [&d](const httplib::Request &req, httplib::Response &res) {
        // A node without an engine, for tests of the poller and the binding.
        json j;
        if (!body(req, res, j))
            return;
        const std::string pk = j.value("public_key", "");
        unsigned char raw[32];
        // The key must decode to exactly 32 bytes; the decoded bytes are not used beyond this
        // check.
        if (!fromHex(pk, raw, sizeof raw))
            return replyErr(res, 1001, "public_key must be 64 hex characters", 400);
        std::lock_guard lock(d.state.mutex);
        // Without node_id the id is "e_" plus the first 32 hex characters of the key. operator[]
        // creates the node, or overwrites these fields of an existing one.
        const std::string id = j.value("node_id", "e_" + pk.substr(0, 32));
        Node &n = d.state.nodes[id];
        n.id = id;
        n.publicKey = pk;
        n.areaId = j.value("area_id", "asia-hk");
        n.registeredAt = unixSeconds();
        d.state.dirty = true;
        const json claims{{"node_id", n.id}, {"area_id", n.areaId}};
        // The token is only base64 of the claims JSON and carries no signature.
        replyOk(res, json{{"node_id", n.id}, {"area_id", n.areaId}, {"token", base64(claims.dump())}});
    });

    d.on("POST", "/control/bind", [&d](const httplib::Request &req, httplib::Response &res) {
        // Binds a node to an issued code without a signature, or unbinds it ("code": ""): a
        // binding made elsewhere, as the node-information poll then reports it.
        json j;
        if (!body(req, res, j))
            return;
        std::lock_guard lock(d.state.mutex);
        auto it = d.state.nodes.find(j.value("node_id", ""));
        if (it == d.state.nodes.end())
            return replyErr(res, 1007, "Device does not exist", 404);
        const std::string code = j.value("code", "");
        // An empty code unbinds the node; a non-empty one must be among the issued codes.
        if (!code.empty() && !d.state.codes.count(code))
            return replyErr(res, 1026, "Invalid binding code", 404);
        const std::string before = it->second.boundCode;
        it->second.boundCode = code;
        d.state.dirty = true;
        // When saving fails, the previous binding is restored before the error is answered.
        if (!d.state.commit()) {
            it->second.boundCode = before;
            return replyErr(res, 1004, "Server error: the binding could not be saved", 500);
        }
        replyOk(res, json{{"node_id", it->first}, {"code", code}});
    });

    d.on("POST", "/control/serve", [&d](const httplib::Request &req, httplib::Response &res) {
        json j;
        if (!body(req, res, j))
            return;
        std::lock_guard lock(d.state.mutex);
        auto it = d.state.nodes.find(j.value("node_id", ""));
        if (it == d.state.nodes.end())
            return replyErr(res, 1007, "Device does not exist", 404);
        const std::string cid = j.value("cid", "");
        // A job is queued only for a cid the node already holds; the reply gives the length of the
        // queue after the job is added.
        if (!it->second.stored.count(cid))
            return replyErr(res, 1001, "the node does not hold this cid", 400);
        // Each job gets a random hex id and the time it was queued, in seconds.
        it->second.queuedJobs.push_back({randomHex(8), cid, unixSeconds()});
        replyOk(res, json{{"queued", it->second.queuedJobs.size()}});
    });
}

} // namespace devnet
