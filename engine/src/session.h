#pragma once

#include "http_client.h"
#include "task_worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace nodecore {

struct NodeRuntime;

// Where the node stands with the network, as the engine's "state" reports it.
struct SessionStatus {
    bool online = false;
    std::string errMsg;
    std::string nodeId;
};

// The node's conversation with the network, on its own thread: it asks the access point
// for a scheduler, registers with the node key (writing the node token into config.toml on
// the first registration), then heartbeats. Each heartbeat reports the stored content and
// brings orders back: content to fetch, to drop and to send to users, carried out by two
// workers so that heartbeats keep their rhythm. A failed heartbeat makes the node offline
// and the session reconnects by itself.
class Session {
public:
    explicit Session(NodeRuntime &rt);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session();

    void start();
    // Ends the conversation (telling the scheduler the node goes offline) and waits for it.
    void stop();

    SessionStatus status() const;

    // A call to the node's scheduler with the current session (for the free-up requests).
    // Fails at once when the node is not registered.
    ApiResult schedulerGet(const std::string &pathAndQuery);
    ApiResult schedulerPost(const std::string &path, const nlohmann::json &body);

private:
    void run();
    bool discover();
    bool registerNode();
    bool heartbeat();
    void handleOrders(const nlohmann::json &data);
    void setOffline(const std::string &errMsg);
    bool waitFor(std::chrono::milliseconds period);
    std::chrono::milliseconds heartbeatPeriod() const;

    NodeRuntime &_rt;
    mutable std::mutex _mutex; // guards the fields below
    std::condition_variable _wake;
    bool _stop = false;
    SessionStatus _status;
    std::string _areaId;
    std::string _scheduler;
    std::string _session;
    int _heartbeatSeconds = 10;
    int _failures = 0;

    TaskWorker _fetcher;
    TaskWorker _server;
    std::thread _thread;
};

} // namespace nodecore
