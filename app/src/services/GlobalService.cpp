/*
 * Holds the app-wide state that views observe and runs the housekeeping tick as a detached
 * coroutine. The setters emit only when the value really changes. startTimer starts the loop once;
 * the loop then steps after 2 s and every 30 s after that, and it ends when the service is
 * destroyed.
 */
#include "services/GlobalService.h"

#include "core/Detach.h"

#include "core/ServiceRegistry.h"
#include "kit/KitClock.h"

#include <QPointer>
#include <QQmlEngine>

GlobalService::GlobalService(QObject *parent) : QObject(parent) {}

GlobalService::~GlobalService() = default;

GlobalService &GlobalService::instance() {
    if (GlobalService *found = ServiceRegistry::find<GlobalService>())
        return *found;
    // Finds or makes the one registered object; create hands that same object to QML with C++
    // ownership so the engine never deletes it.
    return *ServiceRegistry::put(std::make_unique<GlobalService>(nullptr));
}

GlobalService *GlobalService::create(QQmlEngine *, QJSEngine *) {
    GlobalService *service = &instance();
    QQmlEngine::setObjectOwnership(service, QQmlEngine::CppOwnership);
    return service;
}

void GlobalService::upDatanodeId(const QString &text) {
    if (_nodeId == text)
        return;
    _nodeId = text;
    emit nodeIdChanged();
}

void GlobalService::upDataLocaleCh(bool flag) {
    if (_localeCh == flag)
        return;
    _localeCh = flag;
    emit localeChChanged();
}

void GlobalService::startTimer() {
    if (_tickStarted)
        return;
    _tickStarted = true;
    detach(_runTicks(), this, QStringLiteral("housekeeping tick"));
}

void GlobalService::_incrementTick() {
    _tick += 1;
    emit tickChanged();
    // Example: from 9 the tick becomes 10 and tickChanged fires, then it wraps to 0 and fires
    // again, so the value stays in 0..9 between steps.
    if (_tick == 10) {
        _tick = 0;
        emit tickChanged();
    }
}

QCoro::Task<> GlobalService::_runTicks() {
    QPointer<GlobalService> self(this);
    co_await KitClock::sleep(firstTickMs);
    if (!self)
        co_return;
    self->_incrementTick();
    for (;;) {
        co_await KitClock::sleep(tickPeriodMs);
        // The QPointer is null if the service was destroyed during the sleep, so the loop ends
        // instead of touching it.
        if (!self)
            co_return;
        self->_incrementTick();
    }
}
