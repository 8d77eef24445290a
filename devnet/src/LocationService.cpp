// The location service: where an IPv4 address is, in English or Chinese.
#include "Devnet.h"

namespace devnet {

namespace {

struct Place {
    const char *en[4]; // continent, country, province, city
    const char *cn[4];
};

// Six places, each named in English and Chinese in the same order: continent, country, province,
// city. An address picks one by its last octet modulo the count.
const Place kPlaces[] = {
    {{"Asia", "Singapore", "Central", "Singapore"}, {"亚洲", "新加坡", "中区", "新加坡"}},
    {{"Asia", "Japan", "Tokyo", "Tokyo"}, {"亚洲", "日本", "东京都", "东京"}},
    {{"Europe", "Germany", "Hesse", "Frankfurt"}, {"欧洲", "德国", "黑森州", "法兰克福"}},
    {{"North America", "United States", "California", "San Jose"},
     {"北美洲", "美国", "加利福尼亚州", "圣何塞"}},
    {{"South America", "Brazil", "Sao Paulo", "Sao Paulo"}, {"南美洲", "巴西", "圣保罗州", "圣保罗"}},
    {{"Asia", "China", "Hong Kong", "Hong Kong"}, {"亚洲", "中国", "香港", "香港"}},
};

} // namespace

void registerLocation(Devnet &d) {
    d.on("GET", "/location/api/v2/location", [](const httplib::Request &req, httplib::Response &res) {
        const std::string ip = req.get_param_value("ip");
        // Anything that is not IPv4 text, including a missing or empty ip parameter, is answered
        // with error 1600.
        if (!isIPv4(ip))
            return replyErr(res, 1600, "Location information is disabled");
        const int last = std::stoi(ip.substr(ip.rfind('.') + 1));
        const Place &p = kPlaces[last % (sizeof kPlaces / sizeof kPlaces[0])];
        // Only the exact value lang=cn selects the Chinese names; any other value, or none, gives
        // English.
        const auto &names = req.get_param_value("lang") == "cn" ? p.cn : p.en;
        replyOk(res, json{{"ip", ip},
                          {"continent", names[0]},
                          {"country", names[1]},
                          {"province", names[2]},
                          {"city", names[3]}});
    });
}

} // namespace devnet
