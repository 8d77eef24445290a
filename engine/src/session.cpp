/*
 * Runs the node's exchange with the network on one thread. run loops over three steps: discover
 * asks the access point for a scheduler address, registerNode signs the scheduler's challenge with
 * the node key to obtain a node id and session, and heartbeat reports the node's state. After each
 * round it waits either the heartbeat period or the reconnect delay. Clearing _scheduler forces
 * rediscovery, and clearing _session forces registration on the next round. Shared fields are
 * touched only under _mutex, and HTTP calls run on copies with the lock released. Orders from
 * heartbeat replies go to two TaskWorkers, and stop wakes the thread, stops both workers and
 * joins.
 */
#include "session.h"

#include "content_tasks.h"
#include "json_limits.h"
#include "node_runtime.h"

namespace nodecore {

namespace {

// Each call to the access point or scheduler gives up after 15 s. The offline notice sent on stop
// gets only 2 s so that stopping is not held up.
constexpr auto callTimeout = std::chrono::seconds(15);
constexpr auto offlineTimeout = std::chrono::seconds(2);
// Heartbeats that fail in a row before the node asks the access point again.
constexpr int failuresBeforeRediscovery = 2;

std::string trimSlash(std::string url) {
    // Trailing slashes are removed so that appending "/scheduler" yields a single slash; "host//"
    // becomes "host".
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

std::string textOf(const nlohmann::json &obj, const char *key) {
    if (!obj.is_object())
        return {};
    const auto it = obj.find(key);
    // A missing key, a non-object or a non-string value all give an empty string, which callers
    // treat as absent.
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

Session::Session(NodeRuntime &rt) : _rt(rt) {}

Session::~Session() {
    stop();
}

void Session::start() {
    // The thread captures this; the destructor's stop joins it before the members are destroyed.
    _thread = std::thread([this] { run(); });
}

void Session::stop() {
    {
        std::lock_guard lock(_mutex);
        // _stop is set under _mutex so that a waitFor about to sleep cannot miss the notify that
        // follows.
        _stop = true;
    }
    _wake.notify_all();
    // The workers are stopped before the session thread is joined: queued fetch and serve jobs are
    // dropped, and a running job is waited for.
    _fetcher.stop();
    _server.stop();
    if (_thread.joinable())
        _thread.join();
}

SessionStatus Session::status() const {
    std::lock_guard lock(_mutex);
    return _status;
}

bool Session::waitFor(std::chrono::milliseconds period) {
    std::unique_lock lock(_mutex);
    // Returns true when the whole period passed without a stop request, and false as soon as stop
    // is called. With a period of 0 it only checks the flag.
    return !_wake.wait_for(lock, period, [this] { return _stop; });
}

std::chrono::milliseconds Session::heartbeatPeriod() const {
    // A tuning override takes precedence over the scheduler's period. Otherwise _heartbeatSeconds
    // is used, which is 10 until a reply sets it.
    if (_rt.tuning.heartbeat.count() > 0)
        return _rt.tuning.heartbeat;
    std::lock_guard lock(_mutex);
    return std::chrono::seconds(_heartbeatSeconds);
}

void Session::setOffline(const std::string &errMsg) {
    std::lock_guard lock(_mutex);
    _status.online = false;
    _status.errMsg = errMsg;
}

void Session::run() {
    _rt.log->info("daemon started, access point " + _rt.locatorURL);
    // In each round, a missing scheduler means discover and then register, a missing session means
    // register only, and when both are present the round is just a heartbeat.
    while (waitFor(std::chrono::milliseconds(0))) {
        bool ok = true;
        {
            std::unique_lock lock(_mutex);
            // The flags are read under the lock, and the lock is released before any network call,
            // because those calls can take up to 15 s while other threads read the status.
            const bool needScheduler = _scheduler.empty();
            const bool needSession = _session.empty();
            lock.unlock();
            if (needScheduler)
                ok = discover();
            if (ok && (needScheduler || needSession))
                ok = registerNode();
        }
        if (ok)
            ok = heartbeat();
        // A failed step waits only the reconnect delay before the next try; success waits a full
        // heartbeat period.
        if (!waitFor(ok ? heartbeatPeriod() : _rt.tuning.reconnect))
            break;
    }
    std::string scheduler, session, nodeId;
    {
        std::lock_guard lock(_mutex);
        scheduler = _scheduler;
        session = _session;
        nodeId = _status.nodeId;
        _status.online = false;
    }
    // The offline notice is sent only when a session exists, and its result is ignored because the
    // node is stopping either way.
    if (!scheduler.empty() && !session.empty()) {
        nlohmann::json body;
        body["node_id"] = nodeId;
        (void)HttpClient::postJson(scheduler + "/offline", body, session, offlineTimeout);
    }
    _rt.log->info("daemon stopped");
}

bool Session::discover() {
    const ApiResult r =
        HttpClient::getJson(trimSlash(_rt.locatorURL) + "/scheduler", {}, callTimeout, &_rt.stopping);
    const std::string scheduler = trimSlash(textOf(r.data, "scheduler_url"));
    // A reply without a scheduler_url counts as a failure even when the request itself succeeded.
    if (!r.ok || scheduler.empty()) {
        _rt.log->warning("access point " + _rt.locatorURL +
                         " gave no scheduler: " + (r.ok ? std::string("no scheduler address") : r.msg));
        // The empty message means a failed lookup is not shown to the member as a refusal by the
        // network.
        setOffline({});
        return false;
    }
    std::lock_guard lock(_mutex);
    _scheduler = scheduler;
    // A new scheduler voids any old session, and the failure count starts over.
    _session.clear();
    _failures = 0;
    return true;
}

bool Session::registerNode() {
    std::string scheduler;
    {
        std::lock_guard lock(_mutex);
        scheduler = _scheduler;
    }
    const ApiResult challenge = HttpClient::getJson(scheduler + "/challenge", {}, callTimeout, &_rt.stopping);
    const std::string text = textOf(challenge.data, "challenge");
    if (!challenge.ok || text.empty()) {
        _rt.log->warning("scheduler gave no challenge: " +
                         (challenge.ok ? std::string("empty") : challenge.msg));
        setOffline({});
        std::lock_guard lock(_mutex);
        // Without a challenge the scheduler is dropped, so the next round asks the access point
        // again.
        _scheduler.clear();
        return false;
    }
    nlohmann::json body;
    body["public_key"] = _rt.key.publicKeyHex();
    body["challenge"] = text;
    // The signature over the challenge text shows that the node holds the private key matching the
    // public key it sends.
    body["signature"] = _rt.key.signHex(text);
    const ApiResult reg = HttpClient::postJson(scheduler + "/register", body, {}, callTimeout, &_rt.stopping);
    const std::string nodeId = textOf(reg.data, "node_id");
    const std::string areaId = textOf(reg.data, "area_id");
    const std::string session = textOf(reg.data, "session");
    if (!reg.ok || nodeId.empty() || session.empty()) {
        _rt.log->warning("registration refused: " + (reg.ok ? std::string("incomplete reply") : reg.msg));
        // A refusal by the network is the member's to see; a lost connection is not.
        setOffline(reg.status == 200 && !reg.ok ? reg.msg : std::string());
        std::lock_guard lock(_mutex);
        _scheduler.clear();
        return false;
    }
    std::string token = textOf(reg.data, "token");
    // When the reply carries no token, one is made from the node and area ids.
    if (token.empty())
        token = makeToken(nodeId, areaId);
    // The token is written only when it differs from the configured one, so re-registering with
    // the same id does not rewrite the file.
    if (token != _rt.config.token) {
        const Outcome written = writeToken(_rt.repo, token);
        if (written.ok()) {
            // The in-memory token changes only after the write succeeds. A failed write is logged,
            // and the registration still counts as done.
            _rt.config.token = token;
            _rt.log->info("node token written to config.toml");
        } else {
            _rt.log->error("cannot write the node token: " + written.msg);
        }
    }
    _rt.log->info("registered as node " + nodeId + " in area " + areaId);
    std::lock_guard lock(_mutex);
    _status.nodeId = nodeId;
    _areaId = areaId;
    _session = session;
    // A heartbeat_s value that wholeNumber accepts is kept, raised to at least 1 s. A missing or
    // rejected value keeps the previous period.
    if (const auto it = reg.data.find("heartbeat_s"); it != reg.data.end())
        if (const auto seconds = wholeNumber<int>(*it))
            _heartbeatSeconds = std::max(1, *seconds);
    return true;
}

bool Session::heartbeat() {
    std::string scheduler, session, nodeId;
    {
        std::lock_guard lock(_mutex);
        scheduler = _scheduler;
        session = _session;
        nodeId = _status.nodeId;
    }
    nlohmann::json body;
    body["node_id"] = nodeId;
    body["storage_gb"] = _rt.config.storageGB;
    body["used_bytes"] = _rt.store.used();
    body["stored"] = _rt.store.ids();
    body["bandwidth_up"] = _rt.config.bandwidthUp;
    body["bandwidth_down"] = _rt.config.bandwidthDown;
    ApiResult r = HttpClient::postJson(scheduler + "/heartbeat", body, session, callTimeout, &_rt.stopping);
    // A 401 triggers one re-registration and one more heartbeat. The result of that second
    // heartbeat goes through the same handling below.
    if (r.status == 401 && !_rt.stopping) {
        // The scheduler forgot the session (it restarted): register again, same key, same id.
        {
            std::lock_guard lock(_mutex);
            _session.clear();
        }
        // On failure registerNode has already cleared _scheduler, so the next round rediscovers.
        if (!registerNode())
            return false;
        {
            std::lock_guard lock(_mutex);
            session = _session;
        }
        r = HttpClient::postJson(scheduler + "/heartbeat", body, session, callTimeout, &_rt.stopping);
    }
    if (r.ok) {
        // Only an answer that says so makes the node online: a reply without "online" true
        // (no data, data of another shape, a value that is not true) is one the network did
        // not count, and the member would be told "online" while earning nothing.
        const auto said = r.data.is_object() ? r.data.find("online") : r.data.end();
        // Example: {"online": 1} counts as offline, because 1 is not a boolean.
        const bool online = said != r.data.end() && said->is_boolean() && said->get<bool>();
        bool wasOnline;
        {
            std::lock_guard lock(_mutex);
            wasOnline = _status.online;
            _status.online = online;
            _status.errMsg.clear();
            _failures = 0;
            // Any accepted reply resets the failure count to 0, so only failures in a row lead to
            // rediscovery.
            if (const auto it = r.data.find("heartbeat_s"); it != r.data.end())
                if (const auto seconds = wholeNumber<int>(*it))
                    _heartbeatSeconds = std::max(1, *seconds);
        }
        // Logging happens only on a change, so a steady state writes nothing each period.
        if (online && !wasOnline)
            _rt.log->info("node online");
        else if (!online && wasOnline)
            _rt.log->warning("heartbeat answered without \"online\" true, node offline");
        if (r.data.is_object())
            handleOrders(r.data);
        return true;
    }
    // The node stays registered, and returning true makes the next attempt wait a full heartbeat
    // period rather than the reconnect delay.
    if (r.status == 200) {
        // Refused by the network (for example too many nodes behind one IP): say why and
        // keep heartbeating.
        bool wasOnline;
        {
            std::lock_guard lock(_mutex);
            // A log is written when the node was online or the reason differs from the last one;
            // the same refusal repeated stays silent.
            wasOnline = _status.online || _status.errMsg != r.msg;
        }
        setOffline(r.msg);
        if (wasOnline)
            _rt.log->warning("heartbeat refused: " + r.msg);
        return true;
    }
    bool rediscover;
    bool wasOnline;
    {
        std::lock_guard lock(_mutex);
        wasOnline = _status.online;
        // With failuresBeforeRediscovery at 2, the first failure retries the same scheduler after
        // the reconnect delay. The second clears the scheduler and session, so the next round
        // starts from discover.
        rediscover = ++_failures >= failuresBeforeRediscovery;
        if (rediscover) {
            _scheduler.clear();
            _session.clear();
        }
    }
    setOffline({});
    // No warning is logged when the node was already offline or while it is stopping, when failing
    // calls are expected.
    if (wasOnline && !_rt.stopping)
        _rt.log->warning("heartbeat failed, node offline: " + r.msg);
    return false;
}

void Session::handleOrders(const nlohmann::json &data) {
    // Drops run inline and before fetches, so the space they free is counted in the capacity check
    // below.
    if (const auto drops = data.find("drop"); drops != data.end() && drops->is_array()) {
        for (const auto &cid : *drops)
            if (cid.is_string() && _rt.store.remove(cid.get<std::string>()))
                _rt.log->info("dropped content " + cid.get<std::string>());
    }
    if (const auto fetches = data.find("fetch"); fetches != data.end() && fetches->is_array()) {
        for (const auto &f : *fetches) {
            FetchOrder order{textOf(f, "cid"), 0, textOf(f, "sha256"), textOf(f, "url")};
            // A size that is missing or not an unsigned number stays 0, which then passes both
            // checks below.
            if (f.is_object() && f.contains("size") && f["size"].is_number_unsigned())
                order.size = wholeNumber<std::uint64_t>(f["size"]).value_or(0);
            // Orders without a cid, and content already stored, are skipped.
            if (order.cid.empty() || _rt.store.has(order.cid))
                continue;
            // What cannot fit within the contributed size or the traffic cap is not fetched.
            if (order.size > _rt.downMeter.remaining() ||
                _rt.store.used() + order.size > _rt.store.capacity())
                continue;
            // The key "fetch <cid>" keeps a cid from being queued twice while it waits or is being
            // fetched. The order is captured by value in the job.
            _fetcher.post("fetch " + order.cid, [this, order] {
                const std::string why = fetchContent(_rt, order);
                if (why.empty())
                    _rt.log->info("stored content " + order.cid);
                else if (!_rt.stopping)
                    _rt.log->warning("content " + order.cid + " not stored: " + why);
            });
        }
    }
    if (const auto serves = data.find("serve"); serves != data.end() && serves->is_array()) {
        std::string session;
        {
            std::lock_guard lock(_mutex);
            // The session is copied once, so every serve job from this reply carries the session
            // the orders came with.
            session = _session;
        }
        for (const auto &s : *serves) {
            ServeOrder order{textOf(s, "job"), textOf(s, "cid"), textOf(s, "url")};
            // Serve orders without a job id are ignored. The job id, not the cid, is the worker
            // key, so the same content can be served for several jobs.
            if (order.job.empty())
                continue;
            _server.post("serve " + order.job, [this, order, session] {
                const std::string why = serveContent(_rt, order, session);
                if (why.empty())
                    _rt.log->info("served content " + order.cid);
                else if (!_rt.stopping)
                    _rt.log->warning("content " + order.cid + " not served: " + why);
            });
        }
    }
}

ApiResult Session::schedulerGet(const std::string &pathAndQuery) {
    std::string scheduler, session;
    {
        std::lock_guard lock(_mutex);
        scheduler = _scheduler;
        session = _session;
    }
    // Fails without any network call until both discovery and registration have succeeded.
    if (scheduler.empty() || session.empty())
        return ApiResult{false, 0, 0, "the node has not joined the network yet", {}};
    return HttpClient::getJson(scheduler + pathAndQuery, session, callTimeout, &_rt.stopping);
}

ApiResult Session::schedulerPost(const std::string &path, const nlohmann::json &body) {
    std::string scheduler, session;
    {
        std::lock_guard lock(_mutex);
        scheduler = _scheduler;
        session = _session;
    }
    if (scheduler.empty() || session.empty())
        return ApiResult{false, 0, 0, "the node has not joined the network yet", {}};
    return HttpClient::postJson(scheduler + path, body, session, callTimeout, &_rt.stopping);
}

} // namespace nodecore
