/*
 * Runs the engine calls on the worker thread. Each request builds a one-shot executor over a
 * binder made on the first call, and the reply goes back by signal with the request's number.
 * Shutdown uses the same binder and ends with the engineShutDown signal in every case.
 */
#include "ffi/IsolateWorker.h"

#include "ffi/EngineCallMark.h"
#include "ffi/JSONCallExecutor.h"
#include "ffi/NativeBinder.h"

#include <QDebug>

IsolateWorker::IsolateWorker(QString libraryName) : _libraryName(std::move(libraryName)) {}

IsolateWorker::~IsolateWorker() = default;

void IsolateWorker::announce() {
    emit ready();
}

void IsolateWorker::handle(JSONCallContext context) {
    // Built here and not in the constructor, so the library loads on the worker thread. A failed
    // load is kept, and each later request is answered with its load error.
    if (!_binder)
        _binder = std::make_unique<NativeBinder>(_libraryName);
    JSONCallExecutor executor(std::move(context));
    emit replied(executor.doNativeCall(*_binder));
}

void IsolateWorker::shutdownEngine() {
    // An engine that was never loaded has no threads to end. A missing Shutdown export is only
    // logged, and the signal below is still sent.
    if (_binder && _binder->isLoaded()) {
        QString error;
        EngineCallMark::prepareThread();
        const EngineCallMark::Scope mark(QByteArrayLiteral("Shutdown"));
        if (!_binder->bindings().Shutdown(&error))
            qDebug().noquote() << error;
    }
    emit engineShutDown();
}
