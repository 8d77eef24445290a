#pragma once

#include "Content.h"
#include "Faults.h"
#include "State.h"

#include <atomic>
#include <functional>
#include <thread>

namespace devnet {

// The whole local network on one loopback port: owns the state, the content store, the fault
// rules and the HTTP server, and registers every service on it.
class Devnet {
public:
    Devnet(uint64_t seed, std::filesystem::path dataDir);
    ~Devnet();

    // Binds 127.0.0.1:port (0 = a free port); returns the bound port or -1.
    int bind(int port);
    // Serves until stop() is called (from another thread).
    void serve();
    void stop();

    // http://127.0.0.1:PORT
    std::string base() const { return _base; }
    int port() const { return _port; }

    // Registers a handler; the fault hooks see every answer it gives.
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
    void on(const std::string &method, const std::string &pattern, Handler handler);
    // A POST route that reads its own multipart body as it arrives, so that a "throttle" fault
    // can pace it; the bytes of its part `part` are written to a file of `state.uploadsDir()`
    // (never held in memory), the other parts fill the request the handler sees. The handler
    // moves the file where it belongs; a file it leaves is removed after it answered.
    struct SpooledPart {
        std::filesystem::path path; // the part's bytes
        uint64_t size = 0;          // bytes that arrived
        bool tooLarge = false;      // more than `state.maxUploadBytes` arrived; the file is gone
        bool failed = false;        // the file could not be written
    };
    using SpooledHandler = std::function<void(const httplib::Request &, SpooledPart &, httplib::Response &)>;
    void onSpooled(const std::string &pattern, const std::string &part, SpooledHandler handler);
    // The largest upload taken (`state.maxUploadBytes`); call before serving.
    void setMaxUpload(uint64_t bytes);

    State state;
    Catalogue catalogue;
    std::atomic<bool> stopping{false};
    Faults faults{stopping};

private:
    httplib::Server _server;
    std::thread _saver;
    std::string _base;
    int _port = 0;
};

// The newest release as one platform's client sees it.
struct PlatformRelease {
    std::string version;
    std::string cid;  // "" when no installer is published
    std::string url;  // the installer's web address
    std::string file; // "<version>_halvo.exe" on Windows, "<version>_halvo.deb" on Linux
};

// "linux" for that query value, "windows" for any other (missing or unknown).
std::string platformOf(const std::string &query);
std::string installerFile(const std::string &version, const std::string &platform);
// Resolves a release (a copy, so no lock is held while the installer is hashed) for a platform.
PlatformRelease resolveRelease(Devnet &d, const Release &release, const std::string &platform);

// One function per service; each registers that service's paths.
void registerRest(Devnet &d);
void registerNodeInfo(Devnet &d);
void registerLocation(Devnet &d);
void registerTestnet(Devnet &d);
void registerIpEcho(Devnet &d);
void registerAccessPoints(Devnet &d);
void registerScheduler(Devnet &d);
void registerWebPages(Devnet &d);
void registerControl(Devnet &d);

// Writes the assets folder of a client of the devnet on the given port.
bool emitAssets(int port, const std::filesystem::path &dir, std::string &error);

} // namespace devnet
