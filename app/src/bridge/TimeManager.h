#pragma once

#include <QDateTime>

#include <functional>

// Measures a rolling 24-hour span from the first reward increment of the run.
class TimeManager {
public:
    static TimeManager &instance();

    explicit TimeManager(std::function<QDateTime()> clock = &QDateTime::currentDateTime);

    // True while less than 24 hours have passed since the span began; otherwise starts a new
    // span now and answers false.
    bool isSameDay();

private:
    std::function<QDateTime()> _clock;
    QDateTime _lastDay;
};
