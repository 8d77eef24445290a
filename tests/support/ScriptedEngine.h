/*
 * Each call resolves a named C symbol in the loaded library and forwards to it, so the queues,
 * defaults, hold flag and request log live in the library itself. The static helpers build reply
 * texts in the engine's envelope.
 */
#pragma once

// Test-side handle on the scripted engine library (scripted_engine.cpp): the channel loads the
// library by its path, and the test reaches the same loaded copy through these symbols.
#include <QLibrary>
#include <QString>

class ScriptedEngine {
public:
    static QString path() { return QStringLiteral(SCRIPTED_ENGINE); }

    ScriptedEngine() : _lib(path()) {
        _lib.setLoadHints(QLibrary::PreventUnloadHint);
        _lib.load();
        // Each new handle starts from an empty script: no queued or default replies, no logged
        // requests, and hold off.
        reset();
    }

    void reset() { fn<void (*)()>("ScriptReset")(); }
    void push(const char *method, const QString &reply) {
        fn<void (*)(const char *, const char *)>("ScriptPush")(method, reply.toUtf8().constData());
    }
    // With times 3, the next three calls of that method get this reply, and the fourth falls back
    // to the method's default.
    void pushTimes(const char *method, const QString &reply, int times) {
        for (int i = 0; i < times; ++i)
            push(method, reply);
    }
    void setDefault(const char *method, const QString &reply) {
        fn<void (*)(const char *, const char *)>("ScriptDefault")(method, reply.toUtf8().constData());
    }
    void hold(bool on) { fn<void (*)(int)>("ScriptHold")(on ? 1 : 0); }
    int waiting() { return fn<int (*)()>("ScriptWaiting")(); }
    int requestCount() { return fn<int (*)()>("ScriptRequestCount")(); }
    int count(const char *method) { return fn<int (*)(const char *)>("ScriptMethodCount")(method); }
    QString request(int i) { return QString::fromUtf8(fn<const char *(*)(int)>("ScriptRequest")(i)); }
    // With no requests this asks for index -1, which the library answers with an empty text.
    QString lastRequest() { return request(requestCount() - 1); }

    // Replies of the engine's own form.
    static QString ok(const QString &data = {}) {
        // `data` is embedded as an escaped JSON string, so ok("x") ends in "data":"x"}, and
        // state() hands its object over as a string inside data.
        return QStringLiteral(R"({"code":0,"msg":"success","data":%1})").arg(quoted(data));
    }
    static QString fail(int code, const QString &msg) {
        return QStringLiteral(R"({"code":%1,"msg":"%2","data":""})").arg(code).arg(msg);
    }
    static QString state(bool running, bool online, const QString &errMsg = {}) {
        return ok(QStringLiteral(R"({"running":%1,"online":%2,"errMsg":"%3"})")
                      .arg(running ? "true" : "false", online ? "true" : "false", errMsg));
    }

private:
    static QString quoted(QString text) {
        // Backslashes are escaped first, so the backslashes added before quotes are not doubled
        // again.
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    template <typename F> F fn(const char *name) { return reinterpret_cast<F>(_lib.resolve(name)); }

    QLibrary _lib;
};
