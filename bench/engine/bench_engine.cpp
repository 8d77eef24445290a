// What the engine's serving costs: sending stored content over loopback HTTP with no limit, as
// a ratio to reading the same files with `cat`, and how closely the throttle keeps to 1, 10 and
// 100 MB/s. The receiver is a small HTTP sink in this process that reads each body in large
// pieces and answers {"code":0}.
//
// The link is in the serving figure and not in `cat`'s: on a virtual machine the loopback
// network's own work (a pass through the TCP stack per 64 kB segment, interrupts switched per
// packet) costs more than the copies. So a second figure compares the engine with the plainest
// sender there is on the same link, the file handed to the socket by sendfile(2) with no copy
// at all: when that ratio is near 1, the link and not the node is what limits serving.
#include "BenchCommon.h"

#include "http_client.h"
#include "throttle.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace nodecore;

extern char **environ;

namespace {

using bench::figure;
using bench::median;
using bench::residentKb;

constexpr std::uint64_t MiB = 1 << 20;

// Accepts connections and swallows one HTTP request per connection (headers, then
// Content-Length bytes), answering with a small JSON body.
class Sink {
public:
    Sink() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        _port = ntohs(addr.sin_port);
        ::listen(_fd, 16);
        _thread = std::thread([this] { loop(); });
    }
    ~Sink() {
        _stop = true;
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
        _thread.join();
    }
    int port() const { return _port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/serve"; }

private:
    void loop() {
        std::vector<char> buf(4 << 20);
        while (!_stop) {
            const int c = ::accept(_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string head;
            long long left = -1;
            for (;;) {
                const ssize_t n = ::read(c, buf.data(), buf.size());
                if (n <= 0)
                    break;
                if (left < 0) {
                    head.append(buf.data(), static_cast<size_t>(n));
                    const size_t end = head.find("\r\n\r\n");
                    if (end == std::string::npos)
                        continue;
                    std::string lower = head.substr(0, end);
                    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                    const size_t cl = lower.find("content-length:");
                    left = cl == std::string::npos ? 0 : std::stoll(lower.substr(cl + 15));
                    left -= static_cast<long long>(head.size() - end - 4);
                } else {
                    left -= n;
                }
                if (left <= 0)
                    break;
            }
            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n"
                                 "Connection: close\r\n\r\n{\"code\":0}";
            (void)!::write(c, reply, sizeof reply - 1);
            ::close(c);
        }
    }
    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// Each file as the body of one request to the sink, sent by sendfile(2) from the page cache;
// the time until every answer is read.
double sendfileSeconds(const std::vector<std::string> &files, int port) {
    const auto t0 = Clock::now();
    for (const auto &f : files) {
        const int in = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (in < 0 || ::fstat(in, &st) != 0)
            return -1;
        const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        bool ok = ::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        const std::string head = "PUT /serve HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                 "application/octet-stream\r\nContent-Length: " +
                                 std::to_string(st.st_size) + "\r\n\r\n";
        ok = ok && ::write(sock, head.data(), head.size()) == static_cast<ssize_t>(head.size());
        off_t offset = 0;
        while (ok && offset < st.st_size)
            ok = ::sendfile(sock, in, &offset, static_cast<size_t>(st.st_size - offset)) > 0;
        char answer[256];
        while (ok && ::read(sock, answer, sizeof answer) > 0) {
        }
        ::close(sock);
        ::close(in);
        if (!ok)
            return -1;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double catSeconds(const std::vector<std::string> &files) {
    std::vector<char *> argv;
    std::string cat = "cat";
    argv.push_back(cat.data());
    std::vector<std::string> copies = files;
    for (auto &f : copies)
        argv.push_back(f.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double serveSeconds(const std::vector<std::string> &files, const std::string &url, RateLimiter *limiter) {
    Transfer t;
    t.limiter = limiter;
    const auto t0 = Clock::now();
    for (const auto &f : files)
        HttpClient::upload(url, f, {}, t);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main() {
    HttpClient::globalInit();
    const fs::path dir = fs::temp_directory_path() / ("bench_engine_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> files;
    std::mt19937_64 rng(7);
    std::vector<char> block(MiB);
    // 64 items of 4 MiB (the network's largest): a quarter of a gigabyte, so that one run lasts
    // a tenth of a second or more rather than a few milliseconds, where the start of `cat` and a
    // scheduling hiccup on a shared machine decided the figure.
    constexpr int items = 64;
    for (int i = 0; i < items; ++i) {
        const std::string path = (dir / ("hv" + std::to_string(i))).string();
        std::ofstream out(path, std::ios::binary);
        for (int m = 0; m < 4; ++m) {
            for (auto &c : block)
                c = static_cast<char>(rng());
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        files.push_back(path);
    }
    const double total = items * 4.0 * MiB;
    Sink sink;
    // Both warm first (the page cache, the sink's thread, the first connections), then
    // interleaved runs; each side's best run is its figure: on a shared machine other work only
    // ever slows a run down, so the fastest run of each is the one least disturbed.
    catSeconds(files);
    sendfileSeconds(files, sink.port());
    serveSeconds(files, sink.url(), nullptr);
    std::vector<double> cat, bare, serve;
    for (int run = 0; run < 15; ++run) {
        cat.push_back(catSeconds(files));
        bare.push_back(sendfileSeconds(files, sink.port()));
        serve.push_back(serveSeconds(files, sink.url(), nullptr));
    }
    auto best = [total](const std::vector<double> &seconds) {
        return total / *std::min_element(seconds.begin(), seconds.end()) / MiB;
    };
    const double catRate = best(cat);
    const double bareRate = best(bare);
    const double serveRate = best(serve);
    std::printf(
        "%.0f MiB, best of %zu: cat %.0f MiB/s, sendfile down the link %.0f MiB/s, serving %.0f MiB/s "
        "(medians %.0f, %.0f and %.0f)\n",
        total / MiB, cat.size(), catRate, bareRate, serveRate, total / median(cat) / MiB,
        total / median(bare) / MiB, total / median(serve) / MiB);

    std::vector<std::pair<double, double>> errors;
    for (double mbps : {1.0, 10.0, 100.0}) {
        RateLimiter limiter;
        limiter.setRate(static_cast<std::uint64_t>(mbps * MiB));
        // About two seconds' worth of items (at least one).
        const size_t count =
            std::clamp<size_t>(static_cast<size_t>(std::lround(mbps * 2 / 4)), 1, files.size());
        const std::vector<std::string> some(files.begin(), files.begin() + static_cast<long>(count));
        const double seconds = serveSeconds(some, sink.url(), &limiter);
        const double measured = count * 4.0 / seconds;
        errors.emplace_back(mbps, std::fabs(measured - mbps) / mbps * 100.0);
        std::printf("throttle %g MiB/s: measured %.2f MiB/s\n", mbps, measured);
    }
    fs::remove_all(dir);

    figure("engine.serve_vs_cat", serveRate / catRate, "x", ">=", 0.8);
    figure("engine.serve_vs_sendfile", serveRate / bareRate, "x", ">=", 0.8);
    for (const auto &[mbps, err] : errors) {
        const std::string name = "engine.throttle_error_" + std::to_string(static_cast<int>(mbps)) + "MBps";
        figure(name.c_str(), err, "%", "<=", 10);
    }
    return 0;
}
