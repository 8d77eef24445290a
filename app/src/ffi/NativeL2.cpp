/*
 * Forwards each engine request to an IsolateCallAgent, either the one given at construction or
 * else the run's own, and answers the startup-command request locally.
 */
#include "ffi/NativeL2.h"

#include "core/ServiceRegistry.h"

#include "ffi/IsolateCallAgent.h"

NativeL2 &NativeL2::instance() {
    return ServiceRegistry::instance<NativeL2>();
}

QCoro::Task<QString> NativeL2::jsonCall(QString request) {
    IsolateCallAgent &agent = _agent != nullptr ? *_agent : IsolateCallAgent::instance();
    co_return co_await agent._isolateJsonCall(std::move(request));
}

QCoro::Task<QString> NativeL2::setServiceStartupCmd() {
    co_return QStringLiteral(R"({"code":0,"msg":"only support android"})");
}
