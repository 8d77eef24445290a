/*
 * Runs engine calls on one worker thread and hands their replies back to coroutines on the agent's
 * own thread. A call waits for the worker's handshake, takes an id, is queued to the worker, and
 * stays in _pendingCalls until onReply matches the id and resumes the waiter. Shutdown posts an
 * engine shutdown to the worker, waits for it within a bound, then quits and joins the thread.
 * Once _shutDown is set, each new call answers a failure reply at once.
 */
#include "ffi/IsolateCallAgent.h"

#include "ffi/EngineCallMark.h"

#include "core/ServiceRegistry.h"
#include "ffi/IsolateWorker.h"
#include "ffi/JSONCallExecutor.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QMetaMethod>
#include <QSemaphore>

#include <algorithm>

namespace {
// "Clib response invalid": the engine can no longer be reached.
constexpr int kResponseInvalid = -996;
} // namespace

IsolateCallAgent &IsolateCallAgent::instance() {
    // Found through the registry but never destroyed by it: when the exit path's bound runs out
    // its thread may still be inside the engine, and waiting for it would hang the exit.
    if (IsolateCallAgent *agent = ServiceRegistry::find<IsolateCallAgent>())
        return *agent;
    return *ServiceRegistry::use(new IsolateCallAgent(QStringLiteral("nodecore")));
}

IsolateCallAgent *IsolateCallAgent::existing() {
    return ServiceRegistry::find<IsolateCallAgent>();
}

IsolateCallAgent::IsolateCallAgent(QString libraryName, QObject *parent) : QObject(parent) {
    // Registering these types lets them travel through the queued connections to and from the
    // worker thread.
    qRegisterMetaType<JSONCallContext>();
    qRegisterMetaType<JSONCallRsp>();
    _worker = new IsolateWorker(std::move(libraryName));
    _isolateNew();
}

IsolateCallAgent::~IsolateCallAgent() {
    _thread.quit();
    _thread.wait();
    // Only an entry that points at this object is removed, so an agent registered later stays.
    if (ServiceRegistry::find<IsolateCallAgent>() == this)
        ServiceRegistry::remove<IsolateCallAgent>();
}

void IsolateCallAgent::_isolateNew() {
    _worker->moveToThread(&_thread);
    _thread.setObjectName(QStringLiteral("nodecore-worker"));
    connect(&_thread, &QThread::started, _worker, &IsolateWorker::announce);
    // The worker is created without a parent and is deleted on its own thread once the thread's
    // loop ends.
    connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    connect(_worker, &IsolateWorker::ready, this, &IsolateCallAgent::onWorkerReady, Qt::QueuedConnection);
    connect(_worker, &IsolateWorker::replied, this, &IsolateCallAgent::onReply, Qt::QueuedConnection);
    connect(_worker, &IsolateWorker::engineShutDown, this, &IsolateCallAgent::engineShutDown,
            Qt::QueuedConnection);
    _thread.start();
}

void IsolateCallAgent::onWorkerReady() {
    _handshakeDone = true;
    emit handshakeCompleted();
}

QCoro::Task<QString> IsolateCallAgent::_isolateJsonCall(QString request) {
    // Calls made before the worker's ready signal wait for it, unless shutdown has already begun.
    if (!_handshakeDone && !_shutDown)
        co_await qCoro(this, &IsolateCallAgent::handshakeCompleted);
    if (_shutDown)
        co_return JSONCallExecutor::failureReply(kResponseInvalid,
                                                 QStringLiteral("the engine has been shut down"));

    const qint64 id = _nextRequestId++;
    // Read only when someone watches the sequence: the request is not parsed again otherwise.
    static const QMetaMethod methodSignal = QMetaMethod::fromSignal(&IsolateCallAgent::methodSent);
    const QByteArray method =
        isSignalConnected(methodSignal) ? EngineCallMark::methodOf(request.toUtf8()) : QByteArray();
    auto call = std::make_shared<PendingCall>();
    _pendingCalls.emplace(id, call);
    JSONCallContext context{id, std::move(request)};
    IsolateWorker *worker = _worker;
    QMetaObject::invokeMethod(
        worker, [worker, context]() mutable { worker->handle(std::move(context)); }, Qt::QueuedConnection);
    emit requestSent(id);
    if (!method.isEmpty())
        emit methodSent(method);
    ReplyAwaiter reply{std::move(call)};
    QString result = co_await reply;
    co_return result;
}

void IsolateCallAgent::onReply(JSONCallRsp rsp) {
    const auto it = _pendingCalls.find(rsp.id);
    // A reply whose id has no pending entry, such as one already handled, is dropped.
    if (it == _pendingCalls.end())
        return;
    std::shared_ptr<PendingCall> call = std::move(it->second);
    _pendingCalls.erase(it);
    call->result = std::move(rsp.result);
    // When no waiter is registered yet, the result stays in the call object, which the awaiting
    // side still holds.
    call->done = true;
    if (call->waiter)
        call->waiter.resume();
}

void IsolateCallAgent::_postShutdown(std::shared_ptr<QSemaphore> done) {
    IsolateWorker *worker = _worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, done]() {
            worker->shutdownEngine();
            // The semaphore is released after shutdownEngine returns, so callers can tell that the
            // engine finished even when the signal was missed.
            done->release();
        },
        Qt::QueuedConnection);
}

bool IsolateCallAgent::_joinWorker(std::chrono::milliseconds bound) {
    _thread.quit();
    if (!_thread.wait(QDeadlineTimer(bound)))
        return false;
    _worker = nullptr; // deleted with the thread's end
    return true;
}

QCoro::Task<bool> IsolateCallAgent::shutdown(std::chrono::milliseconds bound) {
    // A second call starts no new shutdown; it only reports whether the thread has stopped.
    if (_shutDown)
        co_return !_thread.isRunning();
    _shutDown = true;
    auto done = std::make_shared<QSemaphore>();
    _postShutdown(done);
    const auto ended = co_await qCoro(this, &IsolateCallAgent::engineShutDown, bound);
    // Either engineShutDown arrived within the bound or the semaphore shows the worker finished.
    // Otherwise the thread is left running and the result is false.
    if (!ended.has_value() && !done->tryAcquire())
        co_return false;
    // The worker has left the engine and has nothing more to do: the join is immediate.
    co_return _joinWorker(std::chrono::milliseconds(1000));
}

bool IsolateCallAgent::shutdownNow(std::chrono::milliseconds bound) {
    if (!_thread.isRunning())
        return true;
    _shutDown = true;
    const QDeadlineTimer deadline(bound);
    auto done = std::make_shared<QSemaphore>();
    _postShutdown(done);
    // The semaphore wait and the join share one deadline, and the join still gets at least 100 ms.
    if (!done->tryAcquire(1, QDeadlineTimer(deadline).remainingTime()))
        return false;
    return _joinWorker(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 100)));
}
