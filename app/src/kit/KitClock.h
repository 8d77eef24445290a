#pragma once

#include <QCoroTask>

#include <functional>

// The kit's sense of time: the current time in milliseconds and a wait on the event loop.
// The wait can be replaced, so that timing rules can be checked without waiting in real time.
class KitClock {
public:
    using SleepFn = std::function<QCoro::Task<>(int ms)>;

    static qint64 now();
    static QCoro::Task<> sleep(int ms);

    // Replaces the wait (tests end each wait when they choose); empty brings back the real one.
    static void setSleep(SleepFn sleep);
};
