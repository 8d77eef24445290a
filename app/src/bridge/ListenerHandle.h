#pragma once

#include "bridge/ListenAble.h"

#include <QString>

#include <functional>
#include <memory>

// A view's listener on a ListenAble under a fixed key and id. Two views of the same kind share
// the id, so the newer one's registration replaces the older's; when the older one goes away
// afterwards it leaves the newer one's listener in place (a page rebuilt before the old one is
// disposed keeps updating). The listener is removed when the handle goes away, unless the
// source is already gone.
class ListenerHandle {
public:
    ListenerHandle(QString key, QString id, std::function<void()> callback);
    ~ListenerHandle();
    ListenerHandle(const ListenerHandle &) = delete;
    ListenerHandle &operator=(const ListenerHandle &) = delete;

    // Listens on `source`, leaving the one listened on before (null: stops listening).
    void listen(ListenAble *source);
    void stop();
    // The source listened on, or null (also once it is gone).
    ListenAble *source() const { return _alive.expired() ? nullptr : _source; }
    template <typename T> T *sourceAs() const { return static_cast<T *>(source()); }

private:
    QString _key;
    QString _id;
    std::function<void()> _callback;
    ListenAble *_source = nullptr;
    std::weak_ptr<void> _alive;
    quint64 _serial = 0;
};
