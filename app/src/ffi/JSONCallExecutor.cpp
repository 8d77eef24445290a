/*
 * Performs one engine call. It checks the library and its free function, copies the request into a
 * NUL-terminated heap buffer, calls the engine with the thread marked by the request's method, and
 * copies the reply into a QString before handing the pointer back. Any failure short of a reply
 * becomes a made-up JSON reply with code kResponseInvalid.
 */
#include "ffi/JSONCallExecutor.h"

#include "ffi/EngineCallMark.h"
#include "ffi/NativeBinder.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>

namespace {
// "Clib response invalid": the engine could not be reached or gave no reply.
constexpr int kResponseInvalid = -996;
} // namespace

// ordered_json keeps keys in insertion order, so the text is always code, msg, data; code -996
// with msg "x" gives {"code":-996,"msg":"x","data":""}.
QString JSONCallExecutor::failureReply(int code, const QString &msg) {
    nlohmann::ordered_json reply;
    reply["code"] = code;
    reply["msg"] = msg.toStdString();
    reply["data"] = "";
    return QString::fromStdString(reply.dump());
}

JSONCallRsp JSONCallExecutor::doNativeCall(NativeBinder &binder) {
    // The reply keeps the request's number so the agent can find the caller waiting for it.
    return {context.id, _ffiDirectInvoke(binder)};
}

QString JSONCallExecutor::_ffiDirectInvoke(NativeBinder &binder) {
    if (!binder.isLoaded())
        return failureReply(kResponseInvalid, binder.loadError());
    Nativel2Bindings &bindings = binder.bindings();
    QString error;
    // Resolved before the call, so that a reply is never fetched without a way to hand it back.
    if (!bindings.ensureFreeCString(&error))
        return failureReply(kResponseInvalid, error);

    const QByteArray utf8 = context.json.toUtf8();
    // The engine takes a mutable char pointer, so the UTF-8 bytes are copied into a buffer one
    // byte longer for the terminator; an empty request gives a one-byte buffer holding only the
    // NUL.
    char *request = static_cast<char *>(std::malloc(static_cast<size_t>(utf8.size()) + 1));
    if (request == nullptr)
        return failureReply(kResponseInvalid, QStringLiteral("out of memory for the request"));
    std::memcpy(request, utf8.constData(), static_cast<size_t>(utf8.size()));
    request[utf8.size()] = '\0';

    char *reply = nullptr;
    {
        // A fatal signal inside the library names the method in the crash marker.
        EngineCallMark::prepareThread();
        // The scope ends at the closing brace, so the mark covers only the engine call itself.
        const EngineCallMark::Scope mark(EngineCallMark::methodOf(utf8));
        reply = bindings.JSONCall(request, &error);
    }
    // A null reply with an empty error means the symbol was found but the engine returned nothing.
    if (reply == nullptr) {
        std::free(request);
        return failureReply(kResponseInvalid,
                            error.isEmpty() ? QStringLiteral("engine returned no reply") : error);
    }
    // Copied out before FreeCString, because the reply memory belongs to the engine.
    const QString text = QString::fromUtf8(reply, static_cast<qsizetype>(std::strlen(reply)));
    std::free(request);
    bindings.FreeCString(reply, &error);
    return text;
}
