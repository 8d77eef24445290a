// The public IP-echo services: 7 asked in order and 9 drawn at random, each answering the
// devnet's public IP in its own shape.
#include "Devnet.h"

namespace devnet {

namespace {

// A route's reply: the Content-Type it is sent with and the function that builds its body from the
// devnet's current public IP.
struct Shape {
    const char *contentType;
    std::function<std::string(const std::string &)> body;
};

// Compact JSON text with no indentation or newlines, which is what every JSON shape below returns.
std::string js(const json &j) {
    return j.dump();
}

// Function-local static, built once on first call. Its elements live for the whole program, so the
// route handlers can keep references to them. Order matters: element i is served at the prefix
// followed by i+1.
const std::vector<Shape> &orderedShapes() {
    static const std::vector<Shape> shapes = {
        {"application/json",
         [](const std::string &ip) {
             return js({{"ip", ip}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"IP", ip}, {"country", "SG"}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"ipt", ip}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"code", 0}, {"data", {{"ip", ip}}}});
         }},
        {"text/plain; charset=utf-8", [](const std::string &ip) { return ip + "\n"; }},
        {"text/html; charset=utf-8",
         [](const std::string &ip) { return "<html><body>Current IP Address: " + ip + "</body></html>"; }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"status", "ok"}, {"data", {{"ip", ip}, {"isp", "Devnet"}}}});
         }},
    };
    return shapes;
}

// Same layout as the ordered list. Several shapes repeat key names ("ipt", "IP", "ip", "host") but
// differ in extra fields or nesting.
const std::vector<Shape> &randomShapes() {
    static const std::vector<Shape> shapes = {
        {"application/json",
         [](const std::string &ip) {
             return js({{"ipt", ip}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"host", ip}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"IP", ip}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"ip", ip}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"data", {{"idp", ip}}}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"ip", ip}, {"host", ip}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"ipt", ip}, {"ttl", 60}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"IP", ip}, {"asn", "AS64500"}});
         }},
        {"application/json",
         [](const std::string &ip) {
             return js({{"host", ip}, {"org", "Devnet"}});
         }},
    };
    return shapes;
}

// Registers one GET route per shape, numbered from 1. With prefix "/ip/", the seven ordered shapes
// become /ip/1 to /ip/7.
void serveShape(Devnet &d, const std::string &prefix, const std::vector<Shape> &shapes) {
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape &shape = shapes[i];
        d.on("GET", prefix + std::to_string(i + 1),
             [&d, &shape](const httplib::Request &, httplib::Response &res) {
                 // The IP is copied under the state mutex, and the lock is released before the
                 // body is built, so no shape function runs while the lock is held.
                 std::string ip;
                 {
                     std::lock_guard lock(d.state.mutex);
                     ip = d.state.publicIp;
                 }
                 res.set_content(shape.body(ip), shape.contentType);
             });
    }
}

} // namespace

// The nine random shapes land on /iprand/1 to /iprand/9.
void registerIpEcho(Devnet &d) {
    serveShape(d, "/ip/", orderedShapes());
    serveShape(d, "/iprand/", randomShapes());
}

} // namespace devnet
