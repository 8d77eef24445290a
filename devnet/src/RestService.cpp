// The REST back end: versions, banners, notices, notice history, click counting, bug reports,
// picture upload, community link and the access-point list.
#include "Devnet.h"

#include <fstream>
#include <sstream>

namespace devnet {

namespace {

// Only the exact header value "cn" selects Chinese; anything else, or no header, is English.
std::string lang(const httplib::Request &req) {
    return req.get_header_value("Lang") == "cn" ? "cn" : "en";
}

// Ids of the built-in records below: banners 11–13, notices 21–22 and history 31–33. A click on
// any of these ids is counted even when a set list has replaced the defaults.
const std::set<int> kAdIds = {11, 12, 13, 21, 22, 31, 32, 33};

// The list set for `key` through /control/ads, if any.
bool adsList(Devnet &d, const char *key, json &out) {
    std::lock_guard lock(d.state.mutex);
    if (!d.state.ads.contains(key))
        return false;
    out = d.state.ads[key];
    return true;
}

// True when a record of a set list carries the id.
bool setAdId(const json &ads, int id) {
    for (const auto &[key, list] : ads.items())
        if (list.is_array())
            for (const json &record : list)
                if (record.is_object() && record.contains("id") && record["id"].is_number_integer() &&
                    record["id"].get<int64_t>() == id)
                    return true;
    return false;
}

// Starts from the stored report fields and overwrites id, state, reward and timestamps with the
// report's own members, so those members always win over same-named fields.
json bugRecord(const Report &r) {
    json rec = r.fields;
    rec["id"] = r.id;
    rec["state"] = r.state;
    rec["reward_type"] = r.rewardType;
    rec["reward"] = r.reward;
    rec["created_at"] = localDateTime(r.createdAt);
    rec["updated_at"] = localDateTime(r.updatedAt);
    return rec;
}

// The suffix match is case-sensitive. "a.PNG" and names with no known suffix are served as
// application/octet-stream.
std::string mimeOf(const std::string &name) {
    auto ends = [&](const char *ext) {
        const std::string e(ext);
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".png"))
        return "image/png";
    if (ends(".jpg") || ends(".jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

void registerRest(Devnet &d) {
    d.on("GET", "/rest/api/v2/app_version", [&d](const httplib::Request &req, httplib::Response &res) {
        // The release is copied under the lock, and it is resolved per platform after the lock is
        // released.
        Release r;
        {
            std::lock_guard lock(d.state.mutex);
            r = d.state.release;
        }
        const PlatformRelease p = resolveRelease(d, r, platformOf(req.get_param_value("platform")));
        replyOk(res, json{{"version", p.version},
                          {"url", p.url},
                          {"cid", p.cid},
                          {"description", lang(req) == "cn" ? r.descriptionCn : r.descriptionEn}});
    });

    d.on("GET", "/rest/api/v1/user/ads/banners", [&d](const httplib::Request &, httplib::Response &res) {
        // A set list replaces the three default banners entirely; it is not merged with them.
        if (json set; adsList(d, "banners", set))
            return replyOk(res, json{{"list", set}});
        const std::string img = d.base() + "/web/img/";
        replyOk(res, json{{"list", json::array({{{"id", 11},
                                                 {"desc", img + "banner-1.png"},
                                                 {"redirect_url", d.base() + "/web/docs/en/rewards"},
                                                 {"lang", "en"}},
                                                {{"id", 12},
                                                 {"desc", img + "banner-2.png"},
                                                 {"redirect_url", d.base() + "/web/docs/cn/rewards"},
                                                 {"lang", "cn"}},
                                                {{"id", 13},
                                                 {"desc", img + "banner-3.png"},
                                                 {"redirect_url", d.base() + "/web/docs/en/testnet4"},
                                                 {"lang", "en"}}})}});
    });

    d.on("GET", "/rest/api/v1/user/ads/notices", [&d](const httplib::Request &req, httplib::Response &res) {
        const bool cn = lang(req) == "cn";
        // Notices keep separate set lists per language, keyed notices_cn and notices_en.
        if (json set; adsList(d, cn ? "notices_cn" : "notices_en", set))
            return replyOk(res, json{{"list", set}});
        replyOk(res, json{{"list",
                           json::array({{{"id", 21},
                                         {"desc", cn ? "第四测试网已开放：绑定身份码后即可领取 QRX4 奖励。"
                                                     : "The 4th testnet is open: bind your identity code "
                                                       "to claim QRX4 rewards."},
                                         {"redirect_url", d.base() + "/web/docs/" + lang(req) + "/testnet4"},
                                         {"is_text", true}},
                                        {{"id", 22},
                                         {"desc", d.base() + "/web/img/notice-1.png"},
                                         {"redirect_url", d.base() + "/web/"},
                                         {"is_text", false}}})}});
    });

    d.on("GET", "/rest/api/v1/user/ads/history", [&d](const httplib::Request &req, httplib::Response &res) {
        const bool cn = lang(req) == "cn";
        // History uses one set list for both languages. Its total is the list size, or 0 when the
        // set value is not an array.
        if (json set; adsList(d, "history", set))
            return replyOk(res, json{{"list", set}, {"total", set.is_array() ? set.size() : 0}});
        const int64_t now = unixSeconds();
        const int64_t day = 86400;
        // Dates are relative to the request time. For example, item 31 was created two days ago
        // and is valid until midnight of the date 20 days ahead. Item 33 expired 15 days ago.
        auto item = [&](int id, const char *en, const char *zh, int64_t created, int64_t invalid) {
            return json{{"id", id},
                        {"name", cn ? zh : en},
                        {"created_at", localDateTime(created)},
                        {"invalid_to", localDate(invalid) + " 00:00:00"},
                        {"redirect_url", d.base() + "/web/"}};
        };
        json list = json::array(
            {item(31, "Access point maintenance this weekend", "本周末接入点维护", now - 2 * day,
                  now + 20 * day),
             item(32, "Reward settlement delayed by one day", "奖励结算推迟一天", now - 9 * day, now),
             item(33, "3rd testnet has ended", "第三测试网已结束", now - 45 * day, now - 15 * day)});
        replyOk(res, json{{"list", list}, {"total", list.size()}});
    });

    d.on("GET", "/rest/api/v1/user/ads/click", [&d](const httplib::Request &req, httplib::Response &res) {
        int id = -1;
        // A missing or non-numeric id leaves -1. That id matches no built-in id, and it is refused
        // unless a set list carries it.
        try {
            id = std::stoi(req.get_param_value("id"));
        } catch (...) {
        }
        std::lock_guard lock(d.state.mutex);
        if (!kAdIds.count(id) && !setAdId(d.state.ads, id))
            return replyErr(res, 1001, "Invalid request parameters");
        // The count is kept per id and the state is marked dirty. No commit is made here, unlike
        // bug reports and bindings.
        const int clicks = ++d.state.clicks[id];
        d.state.dirty = true;
        replyOk(res, json{{"id", id}, {"clicks", clicks}});
    });

    d.on("GET", "/rest/api/v1/user/bugs/list", [&d](const httplib::Request &req, httplib::Response &res) {
        const std::string code = req.get_param_value("code");
        std::lock_guard lock(d.state.mutex);
        // Report states are advanced to the current time before listing, so each listing shows
        // up-to-date states.
        d.state.advanceReports(unixSeconds());
        json list = json::array();
        // An empty code lists nothing. Matches are walked from the back, so the newest report
        // comes first.
        if (!code.empty())
            for (auto it = d.state.reports.rbegin(); it != d.state.reports.rend(); ++it)
                if (it->fields.value("code", "") == code)
                    list.push_back(bugRecord(*it));
        replyOk(res, json{{"list", list}, {"total", list.size()}});
    });

    d.on("POST", "/rest/api/v1/user/bugs/report", [&d](const httplib::Request &req, httplib::Response &res) {
        json body;
        if (!parseObject(req.body, body))
            return replyErr(res, 1001, "Invalid request parameters");
        auto text = [&](const char *key) {
            return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
        };
        if (text("code").empty())
            return replyErr(res, 3001, "Please bind the identity code first.");
        if (text("telegram_id").empty())
            return replyErr(res, 3002, "Please enter Telegram.");
        const json pics = json::parse(text("pics"), nullptr, false);
        if (!pics.is_array() || pics.empty())
            return replyErr(res, 1017, "Please add a picture");
        std::lock_guard lock(d.state.mutex);
        Report r;
        // Ids follow the last report: 1 for the first report, then the last id plus one.
        r.id = d.state.reports.empty() ? 1 : d.state.reports.back().id + 1;
        std::string nodeId, email;
        // If more than one node is bound to the code, the last node in iteration order wins. Both
        // nodeId and email stay empty when nothing matches.
        for (const auto &[id, node] : d.state.nodes)
            if (node.boundCode == text("code"))
                nodeId = id;
        if (auto it = d.state.codes.find(text("code")); it != d.state.codes.end())
            email = it->second.userId;
        // The fields keep only the byte counts of the two logs; the full log texts go into
        // `received`.
        r.fields = json{{"code", text("code")},
                        {"node_id", nodeId},
                        {"email", email},
                        {"telegram_id", text("telegram_id")},
                        {"description", text("description")},
                        {"feedback_type", body.value("feedback_type", 0)},
                        {"platform", body.value("platform", 0)},
                        {"version", text("version")},
                        {"pics", text("pics")},
                        {"log_bytes", text("log").size()},
                        {"benefit_log_bytes", text("benefit_log").size()}};
        r.received = json{{"lang", req.get_header_value("Lang")},
                          {"log", text("log")},
                          {"benefit_log", text("benefit_log")}};
        r.createdAt = r.updatedAt = unixSeconds();
        r.autoProcess = true;
        d.state.reports.push_back(r);
        d.state.dirty = true;
        // When the commit fails, the report is removed again and nothing of it stays in memory.
        if (!d.state.commit()) {
            d.state.reports.pop_back();
            return replyErr(res, 1004, "Server error: the report could not be saved", 500);
        }
        replyOk(res, json{{"id", r.id}});
    });

    // Spooled route: the bytes of the part named "file" are written to a temporary file at
    // file.path, not into memory. The text part "path" must be exactly "reports".
    d.onSpooled("/rest/api/v1/user/upload", "file",
                [&d](const httplib::Request &req, Devnet::SpooledPart &file, httplib::Response &res) {
                    if (!req.has_file("file") || !req.has_file("path") ||
                        req.get_file_value("path").content != "reports")
                        return replyErr(res, 1001, "Invalid request parameters");
                    if (file.tooLarge)
                        return replyErr(res, 1001,
                                        "The picture is larger than " +
                                            std::to_string(d.state.maxUploadBytes / (1024 * 1024)) + " MB");
                    if (file.failed)
                        return replyErr(res, 1004, "Server error", 500);
                    const std::string name =
                        randomHex(4) + "-" + safeFileName(req.get_file_value("file").filename);
                    std::error_code ec;
                    const std::filesystem::path kept = d.state.uploadsDir() / name;
                    // The spooled file is moved into the uploads directory. A failed rename
                    // answers 500 and leaves nothing in that directory.
                    std::filesystem::rename(file.path, kept, ec);
                    if (ec)
                        return replyErr(res, 1004, "Server error", 500);
                    // The address given out names bytes that are on disk.
                    if (const std::string why = syncToDisk(kept); !why.empty()) {
                        std::filesystem::remove(kept, ec);
                        return replyErr(res, 1004, "Server error: " + why, 500);
                    }
                    replyOk(res, json{{"url", d.base() + "/rest/files/reports/" + name}});
                });

    // The pattern admits no slash and no leading dot, so the captured name always resolves
    // directly inside the uploads directory.
    d.on("GET", R"(/rest/files/reports/([A-Za-z0-9_][A-Za-z0-9._-]*))",
         [&d](const httplib::Request &req, httplib::Response &res) {
             const std::string name = req.matches[1];
             // The whole file is read into memory and sent as one body. A name that cannot be
             // opened is answered with 404.
             std::ifstream in(d.state.uploadsDir() / name, std::ios::binary);
             if (in) {
                 std::stringstream bytes;
                 bytes << in.rdbuf();
                 return res.set_content(bytes.str(), mimeOf(name));
             }
             res.status = 404;
             res.set_content("no such file", "text/plain; charset=utf-8");
         });

    d.on("GET", "/rest/api/v1/url/discord", [&d](const httplib::Request &, httplib::Response &res) {
        replyOk(res, json{{"url", d.base() + "/web/community/discord"}});
    });

    d.on("GET", "/rest/api/v1/user/locators", [&d](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(d.state.mutex);
        json list = json::array();
        // Each locator's address is the devnet base followed by /ap/ and the locator's name.
        for (const auto &l : d.state.locators)
            list.push_back({{"locator", d.base() + "/ap/" + l.name}, {"name", l.title}, {"area", l.area}});
        replyOk(res, json{{"list", list}});
    });
}

} // namespace devnet
