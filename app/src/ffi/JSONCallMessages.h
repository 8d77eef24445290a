#pragma once

#include <QMetaType>
#include <QString>

// The two messages that cross between the event loop and the engine worker: a request with
// its number, and the reply carrying the same number back.
struct JSONCallContext {
    qint64 id = 0;
    QString json;
};

struct JSONCallRsp {
    qint64 id = 0;
    QString result;
};

Q_DECLARE_METATYPE(JSONCallContext)
Q_DECLARE_METATYPE(JSONCallRsp)
