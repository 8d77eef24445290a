/*
 * A hidden `FrameClock` owns the one `QTimer` and a monotonic clock. A `FrameTick` joins it when
 * set running and leaves when stopped or destroyed, and the timer runs only while at least one
 * tick is joined. On each timeout the clock passes its current time to every running tick. The
 * tick adds the real time since its last start or tick to `elapsed` and emits `triggered`.
 */
#include "kit/FrameTick.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

// The one timer behind every FrameTick: runs while at least one of them runs.
class FrameClock : public QObject {
public:
    static FrameClock *instance() {
        // Parented to the application so it is destroyed with it. The `QPointer` notices that
        // destruction, and a later call builds a new clock.
        static QPointer<FrameClock> clock;
        if (clock.isNull())
            clock = new FrameClock(QCoreApplication::instance());
        return clock;
    }

    qint64 now() const { return _clock.elapsed(); }
    qint64 ticks() const { return _ticks; }

    void join(FrameTick *tick) {
        // Joining twice is harmless: a tick is listed at most once.
        if (std::find(_running.begin(), _running.end(), tick) == _running.end())
            _running.push_back(tick);
        if (!_timer.isActive())
            _timer.start();
    }
    void leave(FrameTick *tick) {
        // Removes the tick and stops the timer once nobody is left, so an idle window gets no
        // timeouts.
        _running.erase(std::remove(_running.begin(), _running.end(), tick), _running.end());
        if (_running.empty())
            _timer.stop();
    }

private:
    explicit FrameClock(QObject *parent) : QObject(parent) {
        _clock.start();
        _timer.setInterval(FrameTick::kInterval);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] { tickAll(); });
    }

    void tickAll() {
        // Counts every timeout, even one that finds no running tick.
        ++_ticks;
        const qint64 time = now();
        // A handler may stop or start ticks: walk a copy, skipping those that left meanwhile.
        const std::vector<QPointer<FrameTick>> running(_running.begin(), _running.end());
        for (const QPointer<FrameTick> &tick : running)
            if (!tick.isNull() && tick->running())
                tick->tick(time);
    }

    QElapsedTimer _clock;
    QTimer _timer;
    std::vector<FrameTick *> _running;
    qint64 _ticks = 0;
};

FrameTick::FrameTick(QObject *parent) : QObject(parent) {}

// Leaving on destruction keeps the clock from holding a dangling pointer.
FrameTick::~FrameTick() {
    if (_running)
        FrameClock::instance()->leave(this);
}

void FrameTick::setRunning(bool running) {
    // Setting the same value again changes nothing and emits no signal.
    if (running == _running)
        return;
    _running = running;
    FrameClock *clock = FrameClock::instance();
    if (running) {
        // Restarting the base point means time spent stopped is not counted. A tick stopped at 400
        // ms and started a second later shows 480 ms at its first tick 80 ms on.
        _resumedAt = clock->now();
        clock->join(this);
    } else {
        // Held at what the last tick showed, so that the next start goes on from there.
        clock->leave(this);
    }
    emit runningChanged();
}

void FrameTick::restart() {
    _elapsed = 0;
    _resumedAt = FrameClock::instance()->now();
    emit triggered();
}

void FrameTick::tick(qint64 now) {
    // Grows by the real gap between ticks rather than by `kInterval`, so a tick that comes 120 ms
    // late adds 120.
    _elapsed += double(now - _resumedAt);
    _resumedAt = now;
    emit triggered();
}

int FrameTick::frameDelay(const QUrl &url) {
    // Only local files and `qrc` URLs map to a readable path ("qrc:/a.gif" becomes ":/a.gif"). Any
    // other scheme gets the 100 ms default.
    const QString path = url.isLocalFile()                      ? url.toLocalFile()
                         : url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path()
                                                                : QString();
    if (path.isEmpty() || !QFile::exists(path))
        return 100;
    QImageReader reader(path);
    // The first frame has to be read before `nextImageDelay` reports its delay. A zero or negative
    // delay also gives 100.
    if (reader.read().isNull())
        return 100;
    const int delay = reader.nextImageDelay();
    return delay > 0 ? delay : 100;
}

// Reading the count creates the shared clock if none exists yet.
qint64 FrameTick::ticks() {
    return FrameClock::instance()->ticks();
}
