#include "TimeManager.h"

TimeManager &TimeManager::instance() {
    static TimeManager manager;
    return manager;
}

TimeManager::TimeManager(std::function<QDateTime()> clock) : _clock(std::move(clock)), _lastDay(_clock()) {}

bool TimeManager::isSameDay() {
    const QDateTime now = _clock();
    if (_lastDay.msecsTo(now) < qint64(24) * 3600 * 1000)
        return true;
    _lastDay = now;
    return false;
}
