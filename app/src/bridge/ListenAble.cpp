#include "bridge/ListenAble.h"

quint64 ListenAble::addListener(const QString &key, const QString &id, std::function<void()> callback) {
    QList<Listener> &list = _listeners[key];
    list.removeIf([&](const Listener &l) { return l.id == id; });
    const quint64 serial = _nextSerial++;
    list.append(Listener{id, std::move(callback), serial});
    return serial;
}

void ListenAble::removeListener(const QString &key, const QString &id) {
    const auto it = _listeners.find(key);
    if (it == _listeners.end())
        return;
    it->removeIf([&](const Listener &l) { return l.id == id; });
}

void ListenAble::removeListener(const QString &key, const QString &id, quint64 serial) {
    const auto it = _listeners.find(key);
    if (it == _listeners.end())
        return;
    it->removeIf([&](const Listener &l) { return l.id == id && l.serial == serial; });
}

bool ListenAble::holds(const QString &key, quint64 serial) const {
    const auto it = _listeners.constFind(key);
    if (it == _listeners.constEnd())
        return false;
    for (const Listener &l : *it)
        if (l.serial == serial)
            return true;
    return false;
}

void ListenAble::notify(const QString &key) {
    const auto it = _listeners.constFind(key);
    if (it == _listeners.constEnd())
        return;
    // A copy: listeners may change the list while they are called. Each one is called only
    // while it is still registered, so a listener removed by an earlier one in this round
    // (its view already destroyed) is skipped.
    const QList<Listener> snapshot = *it;
    const std::weak_ptr<void> alive = _alive;
    for (const Listener &listener : snapshot) {
        if (alive.expired())
            return; // a listener destroyed the source itself
        if (listener.callback && holds(key, listener.serial))
            listener.callback();
    }
}
