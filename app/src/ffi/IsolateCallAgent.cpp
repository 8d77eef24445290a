#include "ffi/IsolateCallAgent.h"

#include "core/ServiceRegistry.h"

#include "ffi/IsolateWorker.h"

#include <QCoroSignal>

IsolateCallAgent &IsolateCallAgent::instance() {
    // Lives until the exit path empties the registry, like the worker thread it owns.
    if (IsolateCallAgent *agent = ServiceRegistry::find<IsolateCallAgent>())
        return *agent;
    return *ServiceRegistry::put(std::make_unique<IsolateCallAgent>(QStringLiteral("nodecore")));
}

IsolateCallAgent::IsolateCallAgent(QString libraryName, QObject *parent) : QObject(parent) {
    qRegisterMetaType<JSONCallContext>();
    qRegisterMetaType<JSONCallRsp>();
    _worker = new IsolateWorker(std::move(libraryName));
    _isolateNew();
}

IsolateCallAgent::~IsolateCallAgent() {
    _thread.quit();
    _thread.wait();
}

void IsolateCallAgent::_isolateNew() {
    _worker->moveToThread(&_thread);
    _thread.setObjectName(QStringLiteral("nodecore-worker"));
    connect(&_thread, &QThread::started, _worker, &IsolateWorker::announce);
    connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    connect(_worker, &IsolateWorker::ready, this, &IsolateCallAgent::onWorkerReady, Qt::QueuedConnection);
    connect(_worker, &IsolateWorker::replied, this, &IsolateCallAgent::onReply, Qt::QueuedConnection);
    _thread.start();
}

void IsolateCallAgent::onWorkerReady() {
    _handshakeDone = true;
    emit handshakeCompleted();
}

QCoro::Task<QString> IsolateCallAgent::_isolateJsonCall(QString request) {
    if (!_handshakeDone)
        co_await qCoro(this, &IsolateCallAgent::handshakeCompleted);

    const qint64 id = _nextRequestId++;
    auto call = std::make_shared<PendingCall>();
    _pendingCalls.emplace(id, call);
    JSONCallContext context{id, std::move(request)};
    IsolateWorker *worker = _worker;
    QMetaObject::invokeMethod(
        worker, [worker, context]() mutable { worker->handle(std::move(context)); }, Qt::QueuedConnection);
    emit requestSent(id);
    ReplyAwaiter reply{std::move(call)};
    QString result = co_await reply;
    co_return result;
}

void IsolateCallAgent::onReply(JSONCallRsp rsp) {
    const auto it = _pendingCalls.find(rsp.id);
    if (it == _pendingCalls.end())
        return;
    std::shared_ptr<PendingCall> call = std::move(it->second);
    _pendingCalls.erase(it);
    call->result = std::move(rsp.result);
    call->done = true;
    if (call->waiter)
        call->waiter.resume();
}
