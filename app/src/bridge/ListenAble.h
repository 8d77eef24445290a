#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// A keyed registry of listeners. Views register under a fixed id and remove themselves when
// they go away; registering again under the same key and id replaces the earlier callback.
class ListenAble {
public:
    struct Listener {
        QString id;
        std::function<void()> callback;
    };

    virtual ~ListenAble() = default;

    void addListener(const QString &key, const QString &id, std::function<void()> callback);
    void removeListener(const QString &key, const QString &id);
    // Calls every listener under `key` in the order registered. A listener may add or remove
    // listeners while being called; the change applies from the next notification.
    void notify(const QString &key);

    QList<Listener> listeners(const QString &key) const { return _listeners.value(key); }

private:
    QHash<QString, QList<Listener>> _listeners;
};
