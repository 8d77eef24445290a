#pragma once

#include "MinerInfo.h"

#include <QPointer>
#include <QString>

#include <functional>

// One view's listener on the reward model under a fixed key and id. Listening again elsewhere
// moves it; it is removed when the view goes away. Two views of the same kind share the id, so
// the newer one replaces the older; when the older one goes away afterwards it leaves the
// newer one's listener in place (a page rebuilt before the old one is disposed keeps updating).
class EarningsListener {
public:
    EarningsListener(QString key, QString id, std::function<void()> callback);
    ~EarningsListener();
    EarningsListener(const EarningsListener &) = delete;
    EarningsListener &operator=(const EarningsListener &) = delete;

    // Listens on `info` (stops listening when null).
    void listen(MinerInfo *info);
    void stop();
    MinerInfo *info() const { return _info; }

private:
    QString _key;
    QString _id;
    std::function<void()> _callback;
    QPointer<MinerInfo> _info;
    QString _slot; // where this listener is noted while it listens
};
