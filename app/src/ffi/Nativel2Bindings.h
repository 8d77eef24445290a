#pragma once

#include <QString>

class QLibrary;

// The engine's two C exports, each looked up in the loaded library the first time it is called.
class Nativel2Bindings {
public:
    using JSONCallFn = char *(*)(char *);
    using FreeCStringFn = void (*)(char *);

    explicit Nativel2Bindings(QLibrary *library);

    // Returns the engine's reply pointer, or null with `error` set when the symbol is missing.
    char *JSONCall(char *request, QString *error);
    // Hands a reply back to the engine; false with `error` set when the symbol is missing.
    bool FreeCString(char *reply, QString *error);
    // Looks up "FreeCString" now; a reply must never be fetched that could not be handed back.
    bool ensureFreeCString(QString *error);

private:
    QLibrary *_library;
    void *_jsonCallPtr = nullptr;
    JSONCallFn _jsonCall = nullptr;
    void *_freeCStringPtr = nullptr;
    FreeCStringFn _freeCString = nullptr;
};
