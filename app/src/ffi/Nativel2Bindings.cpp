/*
 * Resolves each engine export from the shared QLibrary on its first use and caches the function
 * pointer, so later calls skip the lookup. A failed lookup stores nothing and writes the library's
 * error text, so the next call tries again.
 */
#include "ffi/Nativel2Bindings.h"

#include <QLibrary>

Nativel2Bindings::Nativel2Bindings(QLibrary *library) : _library(library) {}

char *Nativel2Bindings::JSONCall(char *request, QString *error) {
    if (_jsonCall == nullptr) {
        // The raw address is kept beside the typed pointer; only the typed pointer decides whether
        // a lookup is still needed.
        _jsonCallPtr = reinterpret_cast<void *>(_library->resolve("JSONCall"));
        if (_jsonCallPtr == nullptr) {
            *error = QStringLiteral("engine library has no symbol JSONCall: %1").arg(_library->errorString());
            return nullptr;
        }
        _jsonCall = reinterpret_cast<JSONCallFn>(_jsonCallPtr);
    }
    return _jsonCall(request);
}

bool Nativel2Bindings::ensureFreeCString(QString *error) {
    if (_freeCString != nullptr)
        return true;
    _freeCStringPtr = reinterpret_cast<void *>(_library->resolve("FreeCString"));
    if (_freeCStringPtr == nullptr) {
        *error = QStringLiteral("engine library has no symbol FreeCString: %1").arg(_library->errorString());
        return false;
    }
    _freeCString = reinterpret_cast<FreeCStringFn>(_freeCStringPtr);
    return true;
}

// Goes through ensureFreeCString, so it works even when called before any earlier lookup.
bool Nativel2Bindings::FreeCString(char *reply, QString *error) {
    if (!ensureFreeCString(error))
        return false;
    _freeCString(reply);
    return true;
}

bool Nativel2Bindings::Shutdown(QString *error) {
    if (_shutdown == nullptr) {
        // Unlike the other two exports, no raw address is kept here; the typed pointer is stored
        // directly.
        _shutdown = reinterpret_cast<ShutdownFn>(_library->resolve("Shutdown"));
        if (_shutdown == nullptr) {
            *error = QStringLiteral("engine library has no symbol Shutdown: %1").arg(_library->errorString());
            return false;
        }
    }
    _shutdown();
    return true;
}
