/*
 * Runs posted jobs one at a time on a thread started in the constructor. post queues a job under a
 * key and records the key. loop takes jobs in order and erases each key only after its job
 * returns, so a key cannot be queued again while its job runs. stop drops the queue and joins the
 * thread.
 */
#include "task_worker.h"

namespace nodecore {

TaskWorker::TaskWorker() : _thread([this] { loop(); }) {}

TaskWorker::~TaskWorker() {
    stop();
}

bool TaskWorker::post(const std::string &key, std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        // A job is refused after stop, or when its key is already queued or running.
        if (_stopping || !_keys.insert(key).second)
            return false;
        _queue.emplace_back(key, std::move(job));
    }
    _wake.notify_one();
    return true;
}

void TaskWorker::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _queue.clear();
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
}

size_t TaskWorker::pending() const {
    std::lock_guard lock(_mutex);
    return _keys.size();
}

void TaskWorker::loop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
        // Stopping is checked before a job is taken, so jobs still queued at stop are never
        // started.
        if (_stopping)
            return;
        auto [key, job] = std::move(_queue.front());
        _queue.pop_front();
        // The lock is released while the job runs, so post and pending do not wait for it.
        lock.unlock();
        job();
        lock.lock();
        _keys.erase(key);
    }
}

} // namespace nodecore
