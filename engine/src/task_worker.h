#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace nodecore {

// One background thread that runs queued jobs in order. A job carries a key; a job whose
// key is queued or running already is not queued twice. stop() drops what is still queued
// and waits for the running job (which is expected to watch the run's stop flag).
class TaskWorker {
public:
    TaskWorker();
    TaskWorker(const TaskWorker &) = delete;
    TaskWorker &operator=(const TaskWorker &) = delete;
    ~TaskWorker();

    bool post(const std::string &key, std::function<void()> job);
    void stop();
    size_t pending() const;

private:
    void loop();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::pair<std::string, std::function<void()>>> _queue;
    std::set<std::string> _keys;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace nodecore
