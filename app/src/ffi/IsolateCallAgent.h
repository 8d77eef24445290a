#pragma once

#include "ffi/JSONCallMessages.h"

#include <QCoroTask>
#include <QObject>
#include <QThread>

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

    explicit IsolateCallAgent(QString libraryName, QObject *parent = nullptr);
    ~IsolateCallAgent() override;

    // Numbers the request, sends it to the worker and completes with the engine's reply.
    QCoro::Task<QString> _isolateJsonCall(QString request);

    qint64 nextRequestId() const { return _nextRequestId; }
    int pendingCount() const { return static_cast<int>(_pendingCalls.size()); }

signals:
    void handshakeCompleted();
    void requestSent(qint64 id);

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

    qint64 _nextRequestId = 0;
    std::unordered_map<qint64, std::shared_ptr<PendingCall>> _pendingCalls;
    bool _handshakeDone = false;
    QThread _thread;
    IsolateWorker *_worker = nullptr;
};
