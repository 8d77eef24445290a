#pragma once

#include "ffi/JSONCallMessages.h"

#include <QCoroTask>
#include <QObject>
#include <QThread>

#include <chrono>
#include <coroutine>
#include <memory>
#include <unordered_map>

class IsolateWorker;

// Owns the engine worker thread and matches each reply to the caller that waits for it.
// All of its state is touched on the event loop only.
class IsolateCallAgent : public QObject {
    Q_OBJECT
public:
    // The run's agent, bound to the engine library "nodecore"; created on first use.
    static IsolateCallAgent &instance();
    // The run's agent when one was created, else null (the exit path has nothing to end).
    static IsolateCallAgent *existing();

    explicit IsolateCallAgent(QString libraryName, QObject *parent = nullptr);
    ~IsolateCallAgent() override;

    // Numbers the request, sends it to the worker and completes with the engine's reply.
    QCoro::Task<QString> _isolateJsonCall(QString request);

    // Asks the engine to end its threads once the requests sent before are answered, waits
    // for that at most `bound`, then ends and joins the worker thread. True when both ended;
    // false leaves a worker stuck inside the engine running (the process is ending anyway).
    // Later requests are answered at once with a failure reply. Idempotent.
    QCoro::Task<bool> shutdown(std::chrono::milliseconds bound);
    // The same, blocking the calling thread: only for a process that ends without its event
    // loop (the display connection was lost).
    bool shutdownNow(std::chrono::milliseconds bound);
    bool isShutDown() const { return _shutDown; }

    qint64 nextRequestId() const { return _nextRequestId; }
    int pendingCount() const { return static_cast<int>(_pendingCalls.size()); }

signals:
    void handshakeCompleted();
    void requestSent(qint64 id);
    // The method of each request as it is sent ("startDaemon", "state", …): the engine call
    // sequence, for whoever watches it (tests). Never the parameters.
    void methodSent(const QByteArray &method);
    void engineShutDown();

private slots:
    void onWorkerReady();
    void onReply(JSONCallRsp rsp);

private:
    struct PendingCall {
        std::coroutine_handle<> waiter;
        QString result;
        bool done = false;
    };
    struct ReplyAwaiter {
        std::shared_ptr<PendingCall> call;
        bool await_ready() const noexcept { return call->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { call->waiter = h; }
        QString await_resume() { return std::move(call->result); }
    };

    void _isolateNew();
    // Queues the engine's shutdown behind the pending requests; `done` is released after it.
    void _postShutdown(std::shared_ptr<class QSemaphore> done);
    bool _joinWorker(std::chrono::milliseconds bound);

    qint64 _nextRequestId = 0;
    std::unordered_map<qint64, std::shared_ptr<PendingCall>> _pendingCalls;
    bool _handshakeDone = false;
    bool _shutDown = false;
    QThread _thread;
    IsolateWorker *_worker = nullptr;
};
