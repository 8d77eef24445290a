#include "Devnet.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace devnet {

namespace {

// The HTTP library listens with a queue of five connections, fixed when the library itself was
// built (a definition in our build does not reach it). The engine opens one connection per
// access point at once; on a busy machine the accepting thread falls behind, a connection that
// finds the queue full is dropped and waits for the system's SYN retry (one second), past a
// ping's time limit, and a healthy access point reads as unreachable. A listening socket's
// queue is raised by listening on it again.
void raiseListenQueue(int port) {
#ifndef _WIN32
    for (int fd = 3; fd < 1024; ++fd) {
        int accepting = 0;
        socklen_t len = sizeof accepting;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) != 0 || accepting == 0)
            continue;
        sockaddr_in addr{};
        socklen_t addrLen = sizeof addr;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &addrLen) != 0 ||
            addr.sin_family != AF_INET || ntohs(addr.sin_port) != port)
            continue;
        ::listen(fd, SOMAXCONN);
    }
#else
    (void)port;
#endif
}

} // namespace

Devnet::Devnet(uint64_t seed, std::filesystem::path dataDir) : state(seed, std::move(dataDir)) {
    {
        std::lock_guard lock(state.mutex);
        state.load();
    }
    // The server keeps a connection on one worker until it closes, so the workers bound the
    // clients served at once: 200 clients together and hanging answers besides. A fixed bound:
    // a flood of connections waits in the queue instead of making threads without end.
    _server.new_task_queue = [] { return new httplib::ThreadPool(256); };
    setMaxUpload(state.maxUploadBytes);
    _server.set_read_timeout(10, 0);
    _server.set_write_timeout(10, 0);
    // A connection gives its worker back after 50 requests or an idle second, so a client
    // beyond the workers waits for a short turn rather than another client's whole session
    // (and idle connections do not hold up a stop for long).
    _server.set_keep_alive_max_count(50);
    _server.set_keep_alive_timeout(1);
    faults.install(_server);
    _server.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        if (res.body.empty() && res.status == 404)
            res.set_content("404 page not found: " + req.path, "text/plain; charset=utf-8");
    });
    _server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
            std::string what = "internal error";
            try {
                std::rethrow_exception(ep);
            } catch (const nlohmann::json::exception &e) {
                // A request field of the wrong type: the caller's fault, not the server's.
                return replyErr(res, 1001, std::string("Invalid request parameters: ") + e.what(), 400);
            } catch (const std::exception &e) {
                what = e.what();
            } catch (...) {
            }
            replyErr(res, 1004, "Server error: " + what, 500);
        });

    registerRest(*this);
    registerNodeInfo(*this);
    registerLocation(*this);
    registerTestnet(*this);
    registerIpEcho(*this);
    registerAccessPoints(*this);
    registerScheduler(*this);
    registerWebPages(*this);
    registerControl(*this);

    _saver = std::thread([this] {
        while (!stopping) {
            for (int i = 0; i < 20 && !stopping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard lock(state.mutex);
            state.saveIfDirty();
        }
    });
}

Devnet::~Devnet() {
    stop();
    if (_saver.joinable())
        _saver.join();
    std::lock_guard lock(state.mutex);
    state.saveIfDirty();
}

int Devnet::bind(int port) {
    if (port == 0)
        _port = _server.bind_to_any_port("127.0.0.1");
    else
        _port = _server.bind_to_port("127.0.0.1", port) ? port : -1;
    if (_port > 0) {
        raiseListenQueue(_port);
        _base = "http://127.0.0.1:" + std::to_string(_port);
    }
    return _port;
}

void Devnet::serve() {
    _server.listen_after_bind();
}

void Devnet::stop() {
    stopping = true;
    _server.stop();
}

std::string platformOf(const std::string &query) {
    return query == "linux" ? "linux" : "windows";
}

std::string installerFile(const std::string &version, const std::string &platform) {
    return version + "_halvo." + (platform == "linux" ? "deb" : "exe");
}

PlatformRelease resolveRelease(Devnet &d, const Release &release, const std::string &platform) {
    PlatformRelease out;
    out.version = release.version;
    out.file = installerFile(release.version, platform);
    out.url = release.url.empty() ? d.base() + "/web/download/" + out.file : release.url;
    if (release.cidSet)
        out.cid = release.cid;
    else if (const ContentItem *item = d.catalogue.installer(release.version, platform))
        out.cid = d.catalogue.cid(*item);
    return out;
}

void Devnet::on(const std::string &method, const std::string &pattern, Handler handler) {
    auto wrapped = [this, handler](const httplib::Request &req, httplib::Response &res) {
        handler(req, res);
        faults.afterHandler(res);
    };
    if (method == "GET")
        _server.Get(pattern, wrapped);
    else if (method == "POST")
        _server.Post(pattern, wrapped);
    else if (method == "PUT")
        _server.Put(pattern, wrapped);
    else if (method == "DELETE")
        _server.Delete(pattern, wrapped);
}

void Devnet::setMaxUpload(uint64_t bytes) {
    state.maxUploadBytes = bytes;
    // Room for the multipart framing around the largest picture; other bodies stay far smaller.
    _server.set_payload_max_length(std::max<uint64_t>(64ULL * 1024 * 1024, bytes + 1024 * 1024));
}

void Devnet::onSpooled(const std::string &pattern, const std::string &part, SpooledHandler handler) {
    _server.Post(pattern, [this, part, handler](const httplib::Request &req, httplib::Response &res,
                                                const httplib::ContentReader &reader) {
        SpooledPart spooled;
        spooled.path = state.uploadsDir() / (".part-" + randomHex(8));
        std::ofstream out(spooled.path, std::ios::binary | std::ios::trunc);
        spooled.failed = !out;
        const uint64_t bound = state.maxUploadBytes;
        auto spill = [&spooled, &out, bound](const char *data, size_t n) {
            spooled.size += n;
            if (spooled.size > bound && !spooled.tooLarge) {
                // The rest is read and dropped, so the client hears why.
                spooled.tooLarge = true;
                out.close();
                std::error_code ec;
                std::filesystem::remove(spooled.path, ec);
            }
            if (!spooled.tooLarge && !spooled.failed) {
                out.write(data, static_cast<std::streamsize>(n));
                spooled.failed = !out;
            }
            return true;
        };
        httplib::Request whole = req;
        const bool read = faults.readBody(req, reader, whole, part, spill);
        if (out.is_open()) {
            out.close();
            spooled.failed = spooled.failed || !out;
        }
        if (read) {
            handler(whole, spooled, res);
            faults.afterHandler(res);
        } else {
            res.status = 400;
        }
        std::error_code ec;
        std::filesystem::remove(spooled.path, ec);
    });
}

} // namespace devnet
