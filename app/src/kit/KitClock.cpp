/*
 * Time is read from the wall clock. A wait goes to the override function when one is set, and
 * otherwise to a QCoro timer wait on the event loop.
 */
#include "kit/KitClock.h"

#include <QCoroTimer>
#include <QDateTime>

#include <chrono>

namespace {
KitClock::SleepFn &sleepOverride() {
    // A function-local static that stays empty until `setSleep` fills it.
    static KitClock::SleepFn fn;
    return fn;
}
QCoro::Task<> realSleep(int ms) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}
} // namespace

qint64 KitClock::now() {
    return QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<> KitClock::sleep(int ms) {
    // An empty `std::function` tests false, so setting an empty override brings back the real
    // wait.
    if (sleepOverride())
        return sleepOverride()(ms);
    return realSleep(ms);
}

void KitClock::setSleep(SleepFn sleep) {
    sleepOverride() = std::move(sleep);
}
