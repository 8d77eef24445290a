#pragma once

#include <QString>
#include <QVariantMap>

// The outcome of a start or stop: whether the daemon state confirmed it, and the engine's last
// reply to the order (a failed one too, so the caller can show its code and message).
struct DaemonRunResult {
    bool verified = false;
    QString r;

    // {"bool": verified, "r": reply}, for views.
    QVariantMap toMap() const { return {{QStringLiteral("bool"), verified}, {QStringLiteral("r"), r}}; }
};
