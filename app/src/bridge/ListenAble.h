#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A keyed registry of listeners. Views register under a fixed id and remove themselves when
// they go away; registering again under the same key and id replaces the earlier callback.
// Each registration gets its own serial, so a view can remove exactly the one it made
// (ListenerHandle does this for views).
class ListenAble {
public:
    struct Listener {
        QString id;
        std::function<void()> callback;
        quint64 serial = 0;
    };

    virtual ~ListenAble() = default;

    // Returns the registration's serial.
    quint64 addListener(const QString &key, const QString &id, std::function<void()> callback);
    void removeListener(const QString &key, const QString &id);
    // Removes the listener under `key` and `id` only while it is still the registration `serial`.
    void removeListener(const QString &key, const QString &id, quint64 serial);
    // Calls every listener under `key` in the order registered. A listener may add or remove
    // listeners while being called: one removed (or replaced) earlier in the same round is not
    // called any more; one added is called from the next notification on.
    void notify(const QString &key);

    QList<Listener> listeners(const QString &key) const { return _listeners.value(key); }

    // Lives as long as this object: a holder of a listener can tell that its source is gone.
    std::weak_ptr<void> lifeToken() const { return _alive; }

private:
    bool holds(const QString &key, quint64 serial) const;

    QHash<QString, QList<Listener>> _listeners;
    quint64 _nextSerial = 1;
    std::shared_ptr<void> _alive = std::make_shared<char>(0);
};
