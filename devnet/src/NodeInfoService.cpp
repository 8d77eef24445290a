// The node-information server: the rewards poll, the identity-code query and the binding.
#include "Devnet.h"

#include <cmath>
#include <ctime>
#include <sodium.h>

namespace devnet {

namespace {

// Builds the rewards poll answer. When `keys` is not an array, for example when the request
// omitted it and it arrives as null, every section is included. Otherwise only the listed sections
// are included. "since" (the request time in milliseconds) is always present.
json pollData(const State &s, const Node &node, const json &keys, int64_t nowMs) {
    auto wants = [&](const char *key) {
        if (!keys.is_array())
            return true;
        for (const auto &k : keys)
            if (k.is_string() && k.get<std::string>() == key)
                return true;
        return false;
    };
    const int64_t now = nowMs / 1000;
    const std::string today = localDate(now);
    json month = json::array();
    double sum = 0;
    std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Noon of today's local date, with tm_isdst set to -1 so that mktime decides whether daylight
    // saving applies.
    tm.tm_hour = 12;
    tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    const int64_t noon = std::mktime(&tm);
    // Thirty entries, oldest first: back = 29 is 29 days ago and back = 0 is today. Their sum
    // feeds the total.
    for (int back = 29; back >= 0; --back) {
        // Counting back from noon keeps each date right across daylight-saving changes.
        const std::string date = localDate(noon - int64_t(back) * 86400);
        const double v = s.dayReward(node, date, today);
        sum += v;
        // Values are rounded to six decimals; for example, 0.1234567 becomes 0.123457.
        month.push_back({{"k", monthDay(date)}, {"v", std::round(v * 1e6) / 1e6}});
    }
    const double todayReward = s.dayReward(node, today, today);
    json data = json::object();
    if (wants("income"))
        data["income"] = {{"today", std::round(todayReward * 1e6) / 1e6},
                          {"total", std::round((s.rewardBefore(node) + sum) * 1e6) / 1e6}};
    if (wants("month_incomes"))
        data["month_incomes"] = month;
    data["since"] = nowMs;
    // The account section appears only for a bound node whose code is still among the issued
    // codes; otherwise it is left out silently.
    if (wants("account") && !node.boundCode.empty()) {
        auto it = s.codes.find(node.boundCode);
        if (it != s.codes.end())
            data["account"] = {{"user_id", it->second.userId},
                               {"wallet_address", it->second.wallet},
                               {"code", node.boundCode}};
    }
    if (wants("epoch"))
        data["epoch"] = {{"token", "QRX3"}};
    if (wants("info"))
        data["info"] = {{"income_incr",
                         s.isOnline(node, nowMs) ? std::round(s.ratePerHour(node) * 0.5 * 1e6) / 1e6 : 0.0}};
    return data;
}

// Ed25519 detached verification via libsodium. Keys or signatures that are not hex of the exact
// byte length fail before verification is attempted.
bool verifySignature(const std::string &publicKeyHex, const std::string &message, const std::string &sigHex) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sig[crypto_sign_BYTES];
    if (!fromHex(publicKeyHex, pk, sizeof pk) || !fromHex(sigHex, sig, sizeof sig))
        return false;
    return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char *>(message.data()),
                                       message.size(), pk) == 0;
}

// Returns an empty string when the key is absent or its value is not a string, so wrong types read
// the same as missing fields.
std::string textOf(const json &j, const char *key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

} // namespace

void registerNodeInfo(Devnet &d) {
    d.on("POST", "/nodeinfo", [&d](const httplib::Request &req, httplib::Response &res) {
        json body;
        if (!parseObject(req.body, body))
            return replyErr(res, 1001, "Invalid request parameters");
        const std::string nodeId = textOf(body, "node_id");
        const std::string token = textOf(body, "token");
        std::lock_guard lock(d.state.mutex);
        auto it = d.state.nodes.find(nodeId);
        if (it == d.state.nodes.end())
            return replyErr(res, 1007, "Device does not exist");
        // A token is optional. When given, it must base64-decode to a JSON object whose node_id
        // equals the posted one. This is the token form issued by the scheduler's /register.
        // Parsing with exceptions off turns malformed text into a non-object, which is answered
        // with error 1021.
        if (!token.empty()) {
            const json claims = json::parse(base64Decode(token), nullptr, false);
            if (!claims.is_object() || textOf(claims, "node_id") != nodeId)
                return replyErr(res, 1021, "Invalid signature hash");
        }
        // The state lock is still held here, so pollData reads nodes and codes consistently.
        replyOk(res, pollData(d.state, it->second, body.value("keys", json()), unixMillis()));
    });

    d.on("GET", "/nodeinfo/query_code", [&d](const httplib::Request &req, httplib::Response &res) {
        const std::string code = req.get_param_value("code");
        std::lock_guard lock(d.state.mutex);
        auto it = d.state.codes.find(code);
        // An empty code is refused even when the map happens to hold an entry for it.
        if (code.empty() || it == d.state.codes.end())
            return replyErr(res, 1026, "Invalid binding code");
        replyOk(res, json{{"user_id", it->second.userId}, {"wallet_address", it->second.wallet}});
    });

    d.on("POST", "/nodeinfo/binding", [&d](const httplib::Request &req, httplib::Response &res) {
        json body;
        if (!parseObject(req.body, body) || !body.contains("hash") || !body.contains("node_id") ||
            !body.contains("signature"))
            return replyErr(res, 1001, "Invalid request parameters");
        const std::string code = textOf(body, "hash");
        const std::string nodeId = textOf(body, "node_id");
        // The identity code must be UUID text before any state is looked up.
        if (!isUuid(code))
            return replyErr(res, 1300, "identity's format is invalid");
        std::lock_guard lock(d.state.mutex);
        auto node = d.state.nodes.find(nodeId);
        if (node == d.state.nodes.end())
            return replyErr(res, 1007, "Device does not exist");
        auto issued = d.state.codes.find(code);
        if (issued == d.state.codes.end())
            return replyErr(res, 1026, "Invalid binding code");
        // The node proves ownership by signing the code text with the private key behind its
        // registered public key.
        if (!verifySignature(node->second.publicKey, code, textOf(body, "signature")))
            return replyErr(res, 1021, "Invalid signature hash");
        if (!node->second.boundCode.empty())
            return replyErr(res, 1025, "Device already bound");
        // One code binds at most one node, so every node is scanned for an existing use.
        for (const auto &[id, other] : d.state.nodes)
            if (other.boundCode == code)
                return replyErr(res, 1029, "Identity code has been used");
        node->second.boundCode = code;
        d.state.dirty = true;
        // When the commit fails, the in-memory binding is undone, so memory never shows a binding
        // that was not saved.
        if (!d.state.commit()) {
            node->second.boundCode.clear();
            return replyErr(res, 1004, "Server error: the binding could not be saved", 500);
        }
        replyOk(res, json{{"user_id", issued->second.userId},
                          {"wallet_address", issued->second.wallet},
                          {"code", code}});
    });
}

} // namespace devnet
