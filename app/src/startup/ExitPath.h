#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>

class QCoreApplication;
class QSocketNotifier;

// The program's one way out. The tray's Exit, a quit from the desktop (QEvent::Quit) and
// SIGTERM/SIGINT all come here: the node is asked to stop (its reply awaited at most
// `nodeStopBound`), the engine ends its threads and the channel's worker thread is joined,
// the history store is closed, and the event loop ends with status 0. When the process is
// ended from outside the event loop (the platform plugin calls exit() because the display
// went away) the same steps run at once, bounded, and the process ends with status 0 before
// any static object is destroyed.
class ExitPath : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds nodeStopBound{5000};
    static constexpr std::chrono::milliseconds engineStopBound{1500};

    // One per program, living for the whole of main(); installs the signal handlers, the
    // quit filter and the process-exit hook.
    explicit ExitPath(QCoreApplication &app);
    ~ExitPath() override;

    // The program's exit path, or null (tools that run the client without it).
    static ExitPath *current();

    // Starts the exit sequence once; later calls do nothing.
    void request();
    bool requested() const { return _requested; }

signals:
    void nodeStopped();
    // The exit sequence has begun.
    void exitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> run();
    QCoro::Task<> stopNode();
    // Ends the event loop, now or, before exec(), as soon as it runs.
    void endLoop();
    void installSignalPipe();
    void onSignalByte();
    // The steps without the event loop, each bounded; called from the process-exit hook.
    void runNow();
    static void onProcessExit();

    QCoreApplication &_app;
    bool _requested = false;
    bool _finished = false;
    QSocketNotifier *_signalNotifier = nullptr;
};
