/*
 * The span starts at construction and restarts when a check finds 24 hours gone since its start.
 */
#include "bridge/TimeManager.h"

#include "core/ServiceRegistry.h"

TimeManager &TimeManager::instance() {
    return ServiceRegistry::instance<TimeManager>();
}

TimeManager::TimeManager(std::function<QDateTime()> clock) : _clock(std::move(clock)), _lastDay(_clock()) {}

bool TimeManager::isSameDay() {
    const QDateTime now = _clock();
    // 24 hours is 86,400,000 ms, and a check at exactly that many restarts the span.
    if (_lastDay.msecsTo(now) < qint64(24) * 3600 * 1000)
        return true;
    _lastDay = now;
    return false;
}
