#pragma once

#include "ffi/JSONCallMessages.h"

class NativeBinder;

// Runs one request on the engine worker: the one blocking native call, and its reply.
class JSONCallExecutor {
public:
    explicit JSONCallExecutor(JSONCallContext context) : context(std::move(context)) {}

    JSONCallRsp doNativeCall(NativeBinder &binder);

    // A reply made up by the channel when the engine cannot answer.
    static QString failureReply(int code, const QString &msg);

    JSONCallContext context;

private:
    QString _ffiDirectInvoke(NativeBinder &binder);
};
