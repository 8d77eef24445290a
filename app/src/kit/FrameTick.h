#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// One clock for the window's looping animations (the notice text, the node picture, the award
// badge, the reconnecting ring): a single timer, 12.5 ticks a second, that tells every running
// FrameTick in the same turn of the event loop, so that all that moved is drawn in one frame
// instead of one frame per animation at each animation's own pace.
//
// `elapsed` is the real time in ms this tick has run (held while stopped, so a paused animation
// goes on from where it was), read at each tick: an animation computes where it is from it, so
// its speed stays its own however late a tick comes.
class FrameTick : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY triggered)
    Q_PROPERTY(int interval READ interval CONSTANT)
public:
    // ms between two ticks of the shared clock: 12.5 frames a second, the node picture's own
    // frame rate.
    static constexpr int kInterval = 80;

    explicit FrameTick(QObject *parent = nullptr);
    ~FrameTick() override;

    bool running() const { return _running; }
    void setRunning(bool running);
    double elapsed() const { return _elapsed; }
    int interval() const { return kInterval; }

    // Back to the start: `elapsed` is 0 again (at once, without a tick).
    Q_INVOKABLE void restart();

    // ms an animated picture shows each frame (its first frame's delay, as the picture's own
    // player reads it), 100 when the file says nothing or cannot be read.
    Q_INVOKABLE static int frameDelay(const QUrl &url);

    // Ticks the shared clock has given since the program started.
    static qint64 ticks();

signals:
    void runningChanged();
    // A tick of the shared clock; `elapsed` has moved on.
    void triggered();

private:
    friend class FrameClock;
    void tick(qint64 now);

    bool _running = false;
    double _elapsed = 0;   // reported at the last tick (or the stop)
    qint64 _resumedAt = 0; // the clock's time at the last start or tick
};
