// The testnet activity service: whether the 4th testnet is open for an IP (an allow-list).
#include "Devnet.h"

namespace devnet {

void registerTestnet(Devnet &d) {
    d.on("GET", "/testnet/network/check_activity", [&d](const httplib::Request &req, httplib::Response &res) {
        const std::string ip = req.get_param_value("ip");
        std::lock_guard lock(d.state.mutex);
        const auto &allow = d.state.testnetAllow;
        const bool open = std::find(allow.begin(), allow.end(), ip) != allow.end();
        replyOk(res, json{{"ip", ip}, {"open", open}});
    });
}

} // namespace devnet
