/*
 * Keeps named chore factories and starts each as a detached task whenever GlobalService emits
 * tickChanged. subscribe makes that connection once and keeps its handle so reset can cut it;
 * subscribeAfterFirstFrame delays subscribing until the item's window swaps a frame.
 */
#include "pages/home/HomeHousekeeping.h"

#include "core/Detach.h"

#include "logs/FolderUtils.h"
#include "services/GlobalService.h"

#include <QDebug>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <exception>

HomeHousekeeping::HomeHousekeeping() {
    reset();
}

HomeHousekeeping *HomeHousekeeping::instance() {
    // Created on first use and never deleted; create marks it C++-owned so the QML engine leaves
    // it alone.
    static auto *_instance = new HomeHousekeeping();
    return _instance;
}

HomeHousekeeping *HomeHousekeeping::create(QQmlEngine *, QJSEngine *) {
    HomeHousekeeping *self = instance();
    QQmlEngine::setObjectOwnership(self, QQmlEngine::CppOwnership);
    return self;
}

void HomeHousekeeping::reset() {
    // The tick is cut and the list rebuilt with only the log cleaner; subscribedChanged fires only
    // when a subscription was dropped.
    QObject::disconnect(_tickConnection);
    _tickConnection = {};
    const bool wasSubscribed = _subscribed;
    _subscribed = false;
    _chores.clear();
    _chores.push_back({QStringLiteral("logCleaner"), [] { return FolderUtils::startLogCleaner(); }});
    if (wasSubscribed)
        emit subscribedChanged();
}

void HomeHousekeeping::addChore(const QString &name, Chore chore) {
    _chores.push_back({name, std::move(chore)});
}

QStringList HomeHousekeeping::choreNames() const {
    QStringList names;
    for (const Entry &entry : _chores)
        names << entry.name;
    return names;
}

void HomeHousekeeping::subscribe() {
    if (_subscribed)
        return;
    _subscribed = true;
    _tickConnection =
        connect(&GlobalService::instance(), &GlobalService::tickChanged, this, &HomeHousekeeping::runChores);
    emit subscribedChanged();
}

void HomeHousekeeping::subscribeAfterFirstFrame(QQuickItem *item) {
    if (_subscribed)
        return;
    QQuickWindow *window = item != nullptr ? item->window() : nullptr;
    if (window == nullptr) {
        subscribe();
        return;
    }
    // Single-shot, so only the first swapped frame subscribes; update asks the window for that
    // frame instead of waiting on other changes.
    connect(window, &QQuickWindow::frameSwapped, this, &HomeHousekeeping::subscribe,
            Qt::SingleShotConnection);
    window->update();
}

void HomeHousekeeping::runChores() {
    // A copy: a chore may add another one while it runs; that one starts from the next tick.
    const std::vector<Entry> chores = _chores;
    for (const Entry &entry : chores)
        detach(entry.chore, this, QStringLiteral("housekeeping ") + entry.name);
}
