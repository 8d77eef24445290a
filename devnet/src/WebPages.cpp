// The network's web pages: small HTML pages for every link the client opens, the pictures of
// banners and notices, the node page, and the identity-code page that issues a fresh code.
#include "Devnet.h"

#include <array>

namespace devnet {

namespace {

// Table-driven CRC-32 as PNG chunks need it: start from all ones, fold each byte in through the
// table, invert the result.
uint32_t crc32(const std::string &data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (unsigned char b : data)
        c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Appends v as four bytes, most significant first, the byte order PNG uses throughout; put32(out,
// 300) appends 00 00 01 2C.
void put32(std::string &out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out += static_cast<char>((v >> s) & 0xff);
}

// Writes one PNG chunk: the data length, then the four-byte type and the data, then a CRC over
// type plus data but not the length. Only the first four characters of type are read.
void chunk(std::string &png, const char *type, const std::string &data) {
    put32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, crc32(body));
}

// A real PNG (RGB, stored deflate blocks): a diagonal gradient between two colours.
std::string makePng(int w, int h, uint32_t from, uint32_t to) {
    // raw holds the unfiltered scanlines, one filter byte per row and then three bytes per pixel,
    // so a 640 by 320 image gives 320 × 1921 = 614720 bytes.
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        for (int x = 0; x < w; ++x) {
            // t grows from 0 at the top left towards 1 but never reaches it: the last pixel of a
            // 640 by 320 image gets 958/960, so the far colour is only approached.
            const double t = static_cast<double>(x + y) / (w + h);
            // Takes bits 16–23, then 8–15, then 0–7 of each colour, so the top byte of from and to
            // becomes the first channel; each value is interpolated and truncated.
            for (int s = 16; s >= 0; s -= 8) {
                const double a = (from >> s) & 0xff, b = (to >> s) & 0xff;
                raw += static_cast<char>(static_cast<int>(a + (b - a) * t));
            }
        }
    }
    std::string z = "\x78\x01";
    // Splits raw into stored blocks of at most 65535 bytes, the limit of their 16-bit length; the
    // off == 0 test still emits one empty final block when raw is empty. The 614720-byte banner
    // takes ten blocks, the last holding 24905 bytes.
    for (size_t off = 0; off < raw.size() || off == 0; off += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - off);
        // The header byte is 1 only on the block that reaches the end of raw, marking it final;
        // then come the length and its one's complement, low byte first.
        z += static_cast<char>(off + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xff);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xff);
        z += static_cast<char>((~n >> 8) & 0xff);
        z += raw.substr(off, n);
        if (off + n >= raw.size())
            break;
    }
    // Adler-32 of the uncompressed bytes, which ends a zlib stream big-endian: a sums the bytes
    // and b sums the running values of a.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    std::string ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// Replaces the four characters special in HTML text and double-quoted attributes; every other
// byte, UTF-8 included, is copied unchanged.
std::string escape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The title is escaped here for both the title element and the heading, but bodyHtml goes in as
// given, so callers must escape any data they put into it.
void page(httplib::Response &res, const std::string &title, const std::string &bodyHtml) {
    res.set_content(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + escape(title) +
            "</title><style>body{font-family:sans-serif;background:#111;color:#eee;max-width:720px;"
            "margin:40px auto}code{background:#222;padding:4px 8px;font-size:1.2em}"
            "a{color:#5f5}</style></head><body><h1>" +
            escape(title) + "</h1>" + bodyHtml + "<p><a href=\"/web/\">Halvo Network (devnet)</a></p>" +
            "</body></html>",
        "text/html; charset=utf-8");
}

} // namespace

// Handlers that read the network state capture d by reference, so d must outlive the server, and
// they hold d.state.mutex around each access.
void registerWebPages(Devnet &d) {
    d.on("GET", "/web/", [](const httplib::Request &, httplib::Response &res) {
        page(res, "Halvo Network",
             "<p>This is the local Halvo network. Everything here runs on your own machine.</p>"
             "<ul><li><a href=\"/web/docs/en/identity-code\">Get an identity code</a></li>"
             "<li><a href=\"/web/docs/en/rewards\">How rewards work</a></li>"
             "<li><a href=\"/web/docs/en/testnet4\">4th testnet</a></li>"
             "<li><a href=\"/web/download\">Download</a></li></ul>");
    });
    d.on("GET", "/web/download", [&d](const httplib::Request &, httplib::Response &res) {
        // The release is copied under the lock, and resolveRelease is then called without this
        // handler holding the state mutex.
        Release r;
        {
            std::lock_guard lock(d.state.mutex);
            r = d.state.release;
        }
        std::string list;
        for (const char *platform : Catalogue::platforms) {
            const PlatformRelease p = resolveRelease(d, r, platform);
            // Platforms whose resolved release has no content id are left out; when none is left,
            // the page says no installer is published.
            if (!p.cid.empty())
                list += "<li><a href=\"/web/download/" + escape(p.file) + "\">" + escape(p.file) + "</a> (" +
                        platform + ", " + escape(p.cid) + ")</li>";
        }
        page(res, "Download Halvo " + r.version,
             list.empty() ? "<p>No installer is published.</p>" : "<ul>" + list + "</ul>");
    });
    d.on("GET", "/web/waitlist", [](const httplib::Request &, httplib::Response &res) {
        page(res, "4th testnet waitlist",
             "<p>Leave your e-mail and we will tell you when your region opens.</p>");
    });
    d.on("GET", R"(/web/community/(discord|telegram|twitter))",
         [](const httplib::Request &req, httplib::Response &res) {
             page(res, "Halvo community: " + std::string(req.matches[1]), "<p>Join the conversation.</p>");
         });
    d.on("GET", R"(/web/docs/(en|cn)/identity-code)",
         [&d](const httplib::Request &req, httplib::Response &res) {
             // Each request to this page issues and saves a new code, so reloading it gives
             // another one.
             IdentityCode code;
             {
                 std::lock_guard lock(d.state.mutex);
                 code = d.state.issueCode("");
                 // When saving fails, the new code is erased again, so a code that was never saved
                 // is not kept in memory, and the answer is 500.
                 if (!d.state.commit()) {
                     d.state.codes.erase(code.code);
                     res.status = 500;
                     return page(res, "Server error", "<p>The identity code could not be saved.</p>");
                 }
             }
             // The page is built after the lock is released, from the local copy; matches[1] can
             // only be en or cn by the route pattern.
             const bool cn = req.matches[1] == "cn";
             page(
                 res, cn ? "申请身份码" : "Your identity code",
                 std::string(cn ? "<p>你的身份码（在客户端的绑定页输入）：</p>"
                                : "<p>Your identity code (enter it on the binding page of the client):</p>") +
                     "<p><code>" + escape(code.code) + "</code></p><p>" + (cn ? "账户：" : "Account: ") +
                     escape(code.userId) + "</p>");
         });
    d.on("GET", R"(/web/docs/(en|cn)/(rewards|testnet4|fault-guide|help))",
         [](const httplib::Request &req, httplib::Response &res) {
             // matches[2] is one of four topics; fault-guide is the one that falls to the last
             // branch of the title choice. Every topic shares one body.
             const std::string topic = req.matches[2];
             const std::string title = topic == "rewards"    ? "How rewards work"
                                       : topic == "testnet4" ? "4th testnet guide"
                                       : topic == "help"     ? "Help"
                                                             : "Fault guide";
             page(res, title + (req.matches[1] == "cn" ? " (中文)" : ""),
                  "<p>Nodes earn for every hour they are online; keep the node running to earn more.</p>");
         });
    d.on("GET", R"(/web/node/([A-Za-z0-9_]*))", [&d](const httplib::Request &req, httplib::Response &res) {
        const std::string id = req.matches[1];
        // The lock is held to the end because n below refers into d.state.nodes.
        std::lock_guard lock(d.state.mutex);
        auto it = d.state.nodes.find(id);
        if (it == d.state.nodes.end()) {
            res.status = 404;
            return page(res, "Unknown node", "<p>No node " + escape(id) + " is registered.</p>");
        }
        const Node &n = it->second;
        page(res, "Node " + id,
             "<ul><li>Area: " + escape(n.areaId) +
                 "</li><li>Online: " + (d.state.isOnline(n, unixMillis()) ? "yes" : "no") +
                 "</li><li>Stored items: " + std::to_string(n.stored.size()) +
                 "</li><li>Served bytes: " + std::to_string(n.servedBytes) +
                 "</li><li>Bound: " + (n.boundCode.empty() ? "no" : "yes") + "</li></ul>");
    });
    d.on("GET", R"(/web/img/(banner-[123]|notice-1)\.png)",
         [](const httplib::Request &req, httplib::Response &res) {
             // All four images are encoded on the first request for any of them, since each static
             // is initialised when control first passes it; that initialisation is thread-safe in
             // C++.
             static const std::string banner1 = makePng(640, 320, 0x0b3d2e, 0x39e58c);
             static const std::string banner2 = makePng(640, 320, 0x2e0b3d, 0xe5398c);
             static const std::string banner3 = makePng(640, 320, 0x0b2e3d, 0x39a8e5);
             static const std::string notice = makePng(880, 110, 0x102010, 0x7cfc00);
             const std::string name = req.matches[1];
             // The route admits only four names, so any name other than banner-1 to banner-3 is
             // notice-1.
             const std::string &png = name == "banner-1"   ? banner1
                                      : name == "banner-2" ? banner2
                                      : name == "banner-3" ? banner3
                                                           : notice;
             res.set_content(png, "image/png");
         });
}

} // namespace devnet
