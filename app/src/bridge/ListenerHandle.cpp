/*
 * Ties a fixed key, id and callback to one ListenAble at a time and, on leaving it, removes only
 * the registration whose serial it got.
 */
#include "bridge/ListenerHandle.h"

ListenerHandle::ListenerHandle(QString key, QString id, std::function<void()> callback)
    : _key(std::move(key)), _id(std::move(id)), _callback(std::move(callback)) {}

ListenerHandle::~ListenerHandle() {
    stop();
}

void ListenerHandle::listen(ListenAble *source) {
    // Listening again on the same live source keeps the existing registration and its serial.
    if (source != nullptr && source == this->source())
        return;
    stop();
    if (source == nullptr)
        return;
    _source = source;
    _alive = source->lifeToken();
    _serial = source->addListener(_key, _id, _callback);
}

void ListenerHandle::stop() {
    if (ListenAble *held = source())
        held->removeListener(_key, _id, _serial);
    _source = nullptr;
    _alive.reset();
    _serial = 0;
}
