#include "ListenAble.h"

void ListenAble::addListener(const QString &key, const QString &id, std::function<void()> callback) {
    QList<Listener> &list = _listeners[key];
    list.removeIf([&](const Listener &l) { return l.id == id; });
    list.append(Listener{id, std::move(callback)});
}

void ListenAble::removeListener(const QString &key, const QString &id) {
    const auto it = _listeners.find(key);
    if (it == _listeners.end())
        return;
    it->removeIf([&](const Listener &l) { return l.id == id; });
}

void ListenAble::notify(const QString &key) {
    const auto it = _listeners.constFind(key);
    if (it == _listeners.constEnd())
        return;
    const QList<Listener> snapshot = *it;
    for (const Listener &listener : snapshot)
        if (listener.callback)
            listener.callback();
}
