#pragma once

#include <QString>

// One reply of the engine, {"code", "msg", "data"}, read once where it arrives. "data" is itself
// a JSON text (or empty); the bridge turns it into the typed result of each request.
struct EngineReply {
    // The channel's own code for a reply it cannot read ("Clib response invalid").
    static constexpr int unreadableCode = -996;

    int code = unreadableCode;
    QString msg;
    // The reply's "data" as text (an object or array given in place is kept as compact JSON).
    QString data;
    // The whole reply, for logs.
    QString text;
    // False when the text was not a JSON object with a numeric code (code is then
    // unreadableCode and msg the text itself).
    bool readable = false;

    bool ok() const { return readable && code == 0; }

    static EngineReply decode(const QString &text);
    // A reply that never came: the bridge failed before the engine answered; `reason` says why.
    static EngineReply unreadable(const QString &reason);
};
