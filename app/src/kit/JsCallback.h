#pragma once

#include <QDebug>
#include <QJSValue>
#include <QVariant>

#include <functional>

// Turns a function handed over from a view into a C++ callback. Anything that is not a function
// gives an empty callback; a failure inside the function is printed, not thrown.
namespace JsCallback {

inline std::function<void()> wrap(QJSValue fn) {
    if (!fn.isCallable())
        return {};
    return [fn]() mutable {
        const QJSValue result = fn.call();
        if (result.isError())
            qDebug().noquote() << "callback error:" << result.toString();
    };
}

inline std::function<void(int)> wrapWithId(QJSValue fn) {
    if (!fn.isCallable())
        return {};
    return [fn](int id) mutable {
        const QJSValue result = fn.call({QJSValue(id)});
        if (result.isError())
            qDebug().noquote() << "callback error:" << result.toString();
    };
}

} // namespace JsCallback
