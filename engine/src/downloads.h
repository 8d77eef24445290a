#pragma once

#include "outcome.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nodecore {

struct DownloadProgress {
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    std::string status; // "downloading", "done", "failed"
    std::string error;  // why a download failed
};

// Background downloads of files (the client's installer) from an access point's content
// service, one per target path. A download writes "<path>.download", checks its bytes against
// the content id, and renames it to the path when they match; a failed (also a mismatched) or
// cancelled one leaves nothing behind.
class Downloads {
public:
    Downloads() = default;
    Downloads(const Downloads &) = delete;
    Downloads &operator=(const Downloads &) = delete;
    ~Downloads();

    Outcome start(const std::string &cid, const std::string &path, const std::string &locatorURL);
    // False when no download of that path is known.
    bool progress(const std::string &path, DownloadProgress &out) const;
    Outcome cancel(const std::string &path);
    // Cancels every download under way and waits for their threads (temporary files go).
    void shutdown();

    static constexpr const char *tempSuffix = ".download";

private:
    struct Job {
        std::atomic<bool> cancelled{false};
        std::atomic<std::uint64_t> total{0};
        std::atomic<std::uint64_t> done{0};
        mutable std::mutex mutex;
        std::string status = "downloading";
        std::string error;
        std::thread thread;
    };
    static void run(Job &job, std::string url, std::string cid, std::string path);

    mutable std::mutex _mutex;
    std::map<std::string, std::unique_ptr<Job>> _jobs;
};

} // namespace nodecore
