#pragma once

#include "ffi/JSONCallMessages.h"

#include <QObject>

#include <memory>

class NativeBinder;

// Lives on the engine thread and performs the engine calls one at a time, in arrival order.
class IsolateWorker : public QObject {
    Q_OBJECT
public:
    explicit IsolateWorker(QString libraryName);
    ~IsolateWorker() override;

public slots:
    // First act on the worker thread: tell the event loop that requests may now be sent.
    void announce();
    void handle(JSONCallContext context);
    // Ends the engine's own threads (when the engine was ever loaded), after every request
    // that arrived before; then announces `engineShutDown`.
    void shutdownEngine();

signals:
    void ready();
    void replied(JSONCallRsp rsp);
    void engineShutDown();

private:
    QString _libraryName;
    std::unique_ptr<NativeBinder> _binder; // created by the first call
};
