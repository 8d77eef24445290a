#include "NativeL2.h"

#include "IsolateCallAgent.h"

NativeL2 &NativeL2::instance() {
    static NativeL2 native;
    return native;
}

QCoro::Task<QString> NativeL2::jsonCall(QString request) {
    IsolateCallAgent &agent = _agent != nullptr ? *_agent : IsolateCallAgent::instance();
    co_return co_await agent._isolateJsonCall(std::move(request));
}

QCoro::Task<QString> NativeL2::setServiceStartupCmd() {
    co_return QStringLiteral(R"({"code":0,"msg":"only support android"})");
}
