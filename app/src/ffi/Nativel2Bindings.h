#pragma once

#include <QString>

class QLibrary;

// The engine's C exports, each looked up in the loaded library the first time it is called.
class Nativel2Bindings {
public:
    using JSONCallFn = char *(*)(char *);
    using FreeCStringFn = void (*)(char *);
    using ShutdownFn = void (*)();

    explicit Nativel2Bindings(QLibrary *library);

    // Returns the engine's reply pointer, or null with `error` set when the symbol is missing.
    char *JSONCall(char *request, QString *error);
    // Hands a reply back to the engine; false with `error` set when the symbol is missing.
    bool FreeCString(char *reply, QString *error);
    // Looks up "FreeCString" now; a reply must never be fetched that could not be handed back.
    bool ensureFreeCString(QString *error);
    // Ends the engine's threads; false with `error` set when the library has no such export
    // (an older engine, which then has nothing to end).
    bool Shutdown(QString *error);

private:
    QLibrary *_library;
    void *_jsonCallPtr = nullptr;
    JSONCallFn _jsonCall = nullptr;
    void *_freeCStringPtr = nullptr;
    FreeCStringFn _freeCString = nullptr;
    ShutdownFn _shutdown = nullptr;
};
