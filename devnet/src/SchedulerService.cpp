// The schedulers: node registration, heartbeat (online time, IP limit, content assignment,
// serve jobs), uploads of served content, and freeing disk space.
#include "Devnet.h"

#include <sodium.h>

namespace devnet {

namespace {

// The heartbeat interval given to nodes, in seconds. Online credit per heartbeat is capped at
// three of these intervals.
constexpr int kHeartbeatSeconds = 10;
constexpr uint64_t kGiB = 1ULL << 30;

std::string textOf(const json &j, const char *key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// The node behind the request's session, or null (401 answered).
Node *authorised(Devnet &d, const httplib::Request &req, httplib::Response &res) {
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (auth.rfind(prefix, 0) == 0) {
        const std::string session = auth.substr(prefix.size());
        for (auto &[id, node] : d.state.nodes)
            if (!node.session.empty() && node.session == session)
                return &node;
    }
    replyErr(res, 1007, "session unknown, register again", 401);
    return nullptr;
}

// Node ids are "e_" followed by the hex of a 16-byte BLAKE2b digest of the raw public key, so the
// same key always maps to the same id. /register checks the hex before calling this.
std::string nodeIdFor(const std::string &publicKeyHex) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    fromHex(publicKeyHex, pk, sizeof pk);
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, pk, sizeof pk, nullptr, 0);
    return "e_" + toHex(digest, sizeof digest);
}

// Picks the last locator in the node's area that is not down. Failing that, it uses the first
// locator, or "hk-1" when there are no locators at all.
std::string contentUrl(Devnet &d, const Node &node, const std::string &cid) {
    std::string name = d.state.locators.empty() ? "hk-1" : d.state.locators.front().name;
    for (const auto &l : d.state.locators)
        if (l.area == node.areaId && !l.down)
            name = l.name;
    return d.base() + "/ap/" + name + "/content/" + cid;
}

json heartbeat(Devnet &d, Node &node, const json &body, const std::string &area, int64_t nowMs) {
    // A node at 0 (new, refused, or sent offline) gets no credit for the gap. Example: a 45 s gap
    // credits 30 s, and a 7 s gap credits 7 s. The credit goes to the local date of the current
    // heartbeat.
    if (node.lastHeartbeatMs > 0) {
        const double credit =
            std::min<int64_t>(nowMs - node.lastHeartbeatMs, 3000 * kHeartbeatSeconds) / 1000.0;
        if (credit > 0)
            node.onlineSeconds[localDate(nowMs / 1000)] += credit;
    }
    node.lastHeartbeatMs = nowMs;
    ++node.heartbeats;
    // Missing fields keep the previous values. The storage figure is clamped at 0.
    node.storageGb = std::max(0, body.value("storage_gb", node.storageGb));
    node.usedBytes = body.value("used_bytes", node.usedBytes);
    // The stored set is rebuilt from the node's report, keeping only cids known to the catalogue.
    // `held` sums their sizes.
    node.stored.clear();
    uint64_t held = 0;
    for (const auto &c : body.value("stored", json::array()))
        if (c.is_string())
            if (const ContentItem *item = d.catalogue.find(c.get<std::string>())) {
                node.stored.insert(c.get<std::string>());
                held += item->size;
            }
    d.state.dirty = true;

    // Drops: over the contributed size, or a free-up under way.
    uint64_t limit = static_cast<uint64_t>(node.storageGb) * kGiB;
    // During a free-up, the tighter of the contributed size and the free-up target applies.
    if (node.keepAtMostBytes > 0)
        limit = std::min(limit, node.keepAtMostBytes);
    json drop = json::array();
    std::vector<std::string> kept(node.stored.begin(), node.stored.end());
    // Items are dropped from the end of the stored set's iteration order until the held bytes fit
    // the limit.
    while (held > limit && !kept.empty()) {
        const ContentItem *item = d.catalogue.find(kept.back());
        held -= item->size;
        drop.push_back(kept.back());
        kept.pop_back();
    }
    const bool freeing = node.keepAtMostBytes > 0 || !drop.empty();
    // A free-up ends on the first heartbeat that needs no drops.
    if (drop.empty() && node.keepAtMostBytes > 0)
        node.keepAtMostBytes = 0; // the free-up is done

    // Fetches: at most 2 new items that fit, none while freeing space.
    json fetch = json::array();
    if (!freeing) {
        const auto &all = d.catalogue.nodeContent();
        // The scan starts at an offset derived from a hash of the node id, so different nodes
        // begin at different catalogue items.
        const size_t start = fnv1a(node.id) % all.size();
        uint64_t planned = held;
        for (size_t i = 0; i < all.size() && fetch.size() < 2; ++i) {
            const ContentItem &item = all[(start + i) % all.size()];
            const std::string cid = d.catalogue.cid(item);
            // Items already held are skipped, as are items that would exceed the contributed size.
            // Example: with 1 GiB contributed and 0.8 GiB planned, a 0.3 GiB item is skipped and a
            // 0.1 GiB item is taken.
            if (node.stored.count(cid) || planned + item.size > static_cast<uint64_t>(node.storageGb) * kGiB)
                continue;
            planned += item.size;
            fetch.push_back({{"cid", cid},
                             {"size", item.size},
                             {"sha256", d.catalogue.sha256(item)},
                             {"url", contentUrl(d, node, cid)}});
        }
    }

    // Serve jobs: queued ones, and now and then one of the node's own.
    const int64_t now = nowMs / 1000;
    // Open jobs older than 300 s are discarded, so an upload for them later gets "unknown job".
    for (auto it = node.openJobs.begin(); it != node.openJobs.end();)
        it = now - it->second.created > 300 ? node.openJobs.erase(it) : std::next(it);
    // Every sixth heartbeat queues a job for one stored item, chosen round-robin. Example: at
    // heartbeat 18 with two items stored, (18 / 6) % 2 = 1 selects the second item.
    if (node.heartbeats % 6 == 0 && !node.stored.empty()) {
        auto it = node.stored.begin();
        std::advance(it, (node.heartbeats / 6) % node.stored.size());
        node.queuedJobs.push_back({randomHex(8), *it, now});
    }
    json serve = json::array();
    // Each queued job is handed out once, becomes open with a fresh creation time, and gets an
    // upload address under the request's area.
    for (auto &job : node.queuedJobs) {
        job.created = now;
        node.openJobs[job.id] = job;
        serve.push_back({{"job", job.id},
                         {"cid", job.cid},
                         {"url", d.base() + "/scheduler/" + area + "/serve/" + job.id}});
    }
    node.queuedJobs.clear();
    return json{{"online", true},
                {"heartbeat_s", kHeartbeatSeconds},
                {"fetch", fetch},
                {"drop", drop},
                {"serve", serve}};
}

} // namespace

void registerScheduler(Devnet &d) {
    const std::string S = R"(/scheduler/([A-Za-z0-9-]+))";

    // Expired challenges are purged on every request. Each new challenge stays valid for 60 s.
    d.on("GET", S + "/challenge", [&d](const httplib::Request &, httplib::Response &res) {
        const std::string challenge = randomHex(32);
        std::lock_guard lock(d.state.mutex);
        const int64_t now = unixSeconds();
        for (auto it = d.state.challenges.begin(); it != d.state.challenges.end();)
            it = it->second < now ? d.state.challenges.erase(it) : std::next(it);
        d.state.challenges[challenge] = now + 60;
        replyOk(res, json{{"challenge", challenge}, {"expires_in", 60}});
    });

    d.on("POST", S + "/register", [&d](const httplib::Request &req, httplib::Response &res) {
        json body;
        if (!parseObject(req.body, body))
            return replyErr(res, 1001, "Invalid request parameters");
        const std::string pkHex = textOf(body, "public_key");
        const std::string challenge = textOf(body, "challenge");
        const std::string sigHex = textOf(body, "signature");
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sig[crypto_sign_BYTES];
        if (!fromHex(pkHex, pk, sizeof pk) || challenge.empty() || sigHex.empty())
            return replyErr(res, 1001, "Invalid request parameters");
        std::lock_guard lock(d.state.mutex);
        auto ch = d.state.challenges.find(challenge);
        // The challenge is removed whether or not the signature is valid, so each challenge can be
        // tried only once.
        const bool fresh = ch != d.state.challenges.end() && ch->second >= unixSeconds();
        if (ch != d.state.challenges.end())
            d.state.challenges.erase(ch); // one registration per challenge
        if (!fresh || !fromHex(sigHex, sig, sizeof sig) ||
            crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char *>(challenge.data()),
                                        challenge.size(), pk) != 0)
            return replyErr(res, 1021, "Invalid signature hash");
        const std::string id = nodeIdFor(pkHex);
        Node &node = d.state.nodes[id];
        // A key that has registered before keeps its id, key, area and registration time. Only the
        // IP and session are renewed, and the old session stops working.
        if (node.id.empty()) {
            node.id = id;
            node.publicKey = pkHex;
            node.areaId = req.matches[1];
            node.registeredAt = unixSeconds();
        }
        node.ip = req.remote_addr;
        node.session = randomHex(32);
        d.state.dirty = true;
        // The token is base64 of this JSON. /nodeinfo checks its node_id against the polled node.
        const json claims{{"node_id", node.id}, {"area_id", node.areaId}};
        replyOk(res, json{{"node_id", node.id},
                          {"area_id", node.areaId},
                          {"token", base64(claims.dump())},
                          {"session", node.session},
                          {"heartbeat_s", kHeartbeatSeconds}});
    });

    d.on("POST", S + "/heartbeat", [&d](const httplib::Request &req, httplib::Response &res) {
        json body;
        if (!parseObject(req.body, body))
            return replyErr(res, 1001, "Invalid request parameters");
        std::lock_guard lock(d.state.mutex);
        Node *node = authorised(d, req, res);
        if (!node)
            return;
        // The posted node_id must match the session's node, so one node's session cannot be used
        // to report for another node.
        if (textOf(body, "node_id") != node->id)
            return replyErr(res, 1001, "Invalid request parameters");
        const int64_t nowMs = unixMillis();
        node->ip = req.remote_addr;
        // Counts other online nodes seen at the same IP. Example: with ipLimit 2, a third node at
        // that IP is refused.
        int othersOnline = 0;
        for (const auto &[id, other] : d.state.nodes)
            if (id != node->id && other.ip == node->ip && d.state.isOnline(other, nowMs))
                ++othersOnline;
        if (othersOnline >= d.state.ipLimit) {
            node->lastHeartbeatMs = 0; // refused nodes are offline at once
            return replyErr(res, 1008,
                            "The number of IPs exceeds the limit (" + std::to_string(d.state.ipLimit) + ")");
        }
        replyOk(res, heartbeat(d, *node, body, req.matches[1], nowMs));
    });

    d.on("PUT", S + R"(/serve/([0-9a-f]+))", [&d](const httplib::Request &req, httplib::Response &res) {
        std::string cid;
        {
            std::lock_guard lock(d.state.mutex);
            Node *node = authorised(d, req, res);
            if (!node)
                return;
            // The job is removed before the content is checked, so a mismatched upload also uses
            // up the job.
            auto job = node->openJobs.find(req.matches[2]);
            if (job == node->openJobs.end())
                return replyErr(res, 1001, "unknown job");
            cid = job->second.cid;
            node->openJobs.erase(job);
        }
        // The content is hashed without the state lock held.
        const ContentItem *item = d.catalogue.find(cid);
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(req.body.data()), req.body.size());
        if (!item || req.body.size() != item->size ||
            toHex(digest, sizeof digest) != d.catalogue.sha256(*item))
            return replyErr(res, 1001, "content mismatch");
        // The lock was released while hashing, so the node is looked up again by session rather
        // than through the earlier pointer.
        std::lock_guard lock(d.state.mutex);
        if (Node *node = authorised(d, req, res)) {
            node->servedBytes += req.body.size();
            d.state.dirty = true;
            replyOk(res, json{{"bytes", req.body.size()}});
        }
    });

    d.on("POST", S + "/offline", [&d](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(d.state.mutex);
        if (Node *node = authorised(d, req, res)) {
            // At 0, the next heartbeat starts a new online stretch and earns no credit for the
            // gap.
            node->lastHeartbeatMs = 0;
            replyOk(res, json::object());
        }
    });

    d.on("POST", S + "/free_up", [&d](const httplib::Request &req, httplib::Response &res) {
        json body;
        if (!parseObject(req.body, body) || !body.contains("size") || !body["size"].is_number_integer())
            return replyErr(res, 1001, "Invalid request parameters");
        std::lock_guard lock(d.state.mutex);
        Node *node = authorised(d, req, res);
        if (!node)
            return;
        const int64_t now = unixSeconds();
        // At most one free-up per 86400 s. `next_time` tells the node when it may ask again.
        if (node->freeUpAt > 0 && now - node->freeUpAt < 86400)
            return replyErr(res, 1004,
                            "request free up disk error Less than 1 days have passed since the last release");
        // The size is in GiB, and negative values are treated as 0.
        const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(0, body["size"].get<int64_t>())) * kGiB;
        node->freeUpAt = now;
        // Example: 10 GiB used and a 3 GiB request keep at most 7 GiB. A 12 GiB request would keep
        // 0, which is stored as 1 byte.
        node->keepAtMostBytes = node->usedBytes > size ? node->usedBytes - size : 0;
        if (node->keepAtMostBytes == 0)
            node->keepAtMostBytes = 1; // drop everything; 0 means "no free-up under way"
        d.state.dirty = true;
        replyOk(res, json{{"next_time", now + 86400}});
    });

    d.on("GET", S + "/free_up_state", [&d](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(d.state.mutex);
        Node *node = authorised(d, req, res);
        if (!node)
            return;
        // `next_time` is 0 for a node that has never freed up space.
        replyOk(res, json{{"in_progress", node->keepAtMostBytes > 0},
                          {"next_time", node->freeUpAt > 0 ? node->freeUpAt + 86400 : 0}});
    });
}

} // namespace devnet
