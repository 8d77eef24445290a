#pragma once

#include <QCoroTask>
#include <QString>

class IsolateCallAgent;

// The client's one road to the node engine. Stateless; one instance for the run.
class NativeL2 {
public:
    static NativeL2 &instance();

    // Uses `agent` instead of the run's own (tests bind a library of their choice).
    explicit NativeL2(IsolateCallAgent *agent = nullptr) : _agent(agent) {}

    // Sends one request envelope to the engine; completes with its reply text.
    QCoro::Task<QString> jsonCall(QString request);

    // Service start-up registration has no meaning on desktop systems: answers at once
    // without calling the engine.
    QCoro::Task<QString> setServiceStartupCmd();

private:
    IsolateCallAgent *_agent;
};
