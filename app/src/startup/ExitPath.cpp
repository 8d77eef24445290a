#include "startup/ExitPath.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "core/ServiceRegistry.h"
#include "ffi/IsolateCallAgent.h"
#include "kit/DialogHost.h"
#include "services/NodeLife.h"
#include "store/HiveUtils.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QDebug>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

ExitPath *currentPath = nullptr;
// Set by the first thread that runs the exit steps from the process-exit hook.
std::atomic<bool> exitClaimed{false};
// How many times the hook is registered: when the display goes away, the main thread and the
// scene's render thread each call exit(); every such thread must land in the hook (handlers
// are taken from the top one by one) rather than run static destructors beside the other.
constexpr int kHookCopies = 3;

#ifdef Q_OS_UNIX
// The self-pipe: the signal handler writes one byte, the event loop reads it.
int signalPipe[2] = {-1, -1};

extern "C" void onTermSignal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}
#endif

// The history store's folder is written by one thread of its own; it ends with the store.
void closeRunResources() {
    HiveUtils::close();
}

} // namespace

ExitPath::ExitPath(QCoreApplication &app) : QObject(nullptr), _app(app) {
    currentPath = this;
    app.installEventFilter(this);
    installSignalPipe();
    // Registered after the start-up (the history store, Qt SQL and the other run-wide parts
    // exist already), so it runs before their static destructors would.
    static bool hookInstalled = false;
    if (!hookInstalled) {
        hookInstalled = true;
        for (int i = 0; i < kHookCopies; ++i)
            std::atexit(&ExitPath::onProcessExit);
    }
}

ExitPath::~ExitPath() {
    _app.removeEventFilter(this);
    if (currentPath == this)
        currentPath = nullptr;
}

ExitPath *ExitPath::current() {
    return currentPath;
}

void ExitPath::installSignalPipe() {
#ifdef Q_OS_UNIX
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "no signal pipe: SIGTERM ends the program without its exit steps";
        return;
    }
    _signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(_signalNotifier, &QSocketNotifier::activated, this, &ExitPath::onSignalByte);
    struct sigaction action = {};
    action.sa_handler = &onTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#endif
}

void ExitPath::onSignalByte() {
#ifdef Q_OS_UNIX
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
#endif
    qDebug() << "exit: a termination signal arrived";
    request();
}

bool ExitPath::eventFilter(QObject *watched, QEvent *event) {
    // A quit from the desktop (or any QCoreApplication::quit) takes the exit path; the
    // loop ends only when it is done.
    if (watched == &_app && event->type() == QEvent::Quit && !_finished) {
        request();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ExitPath::request() {
    if (_requested)
        return;
    _requested = true;
    emit exitRequested();
    run();
}

QCoro::Task<> ExitPath::stopNode() {
    // After the action on the node under way, if any; nothing starts it again afterwards.
    const NodeOutcome outcome = co_await NodeLife::instance().stopForExit();
    if (!outcome.why.isEmpty())
        qDebug().noquote() << "exit: stopDaemon:" << outcome.why;
    emit nodeStopped();
}

QCoro::Task<> ExitPath::run() {
    // A question still open ends with a closed answer, so that no flow waits for ever on it.
    if (DialogHost *host = ServiceRegistry::find<DialogHost>())
        host->closeAll();
    qDebug() << "exit: stopping the node";
    if (BridgeMgr::dBridge().isActivated()) {
        stopNode();
        const auto stopped = co_await qCoro(this, &ExitPath::nodeStopped, nodeStopBound);
        if (!stopped.has_value())
            qDebug() << "exit: the node did not answer the stop in time";
    }
    if (IsolateCallAgent *agent = IsolateCallAgent::existing()) {
        const bool joined = co_await agent->shutdown(engineStopBound);
        if (!joined)
            qDebug() << "exit: the engine worker did not end in time";
    }
    closeRunResources();
    _finished = true;
    qDebug() << "exit: done";
    endLoop();
}

void ExitPath::endLoop() {
    // exit() ends the loops that run now and does nothing before exec(): a start that failed
    // before the event loop ran (or an exit that finished before it) would idle in exec() for
    // ever, holding the instance. The loop then ends as soon as it starts.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    else
        QMetaObject::invokeMethod(
            &_app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void ExitPath::runNow() {
    _requested = true;
    if (IsolateCallAgent *agent = IsolateCallAgent::existing()) {
        if (!agent->shutdownNow(nodeStopBound + engineStopBound))
            std::fputs("exit: the engine worker did not end in time\n", stderr);
    }
    closeRunResources();
    _finished = true;
}

void ExitPath::onProcessExit() {
    ExitPath *path = currentPath;
    if (path == nullptr || path->_finished)
        return;
    // Another thread is already running the exit steps and ends the process: wait for that.
    if (exitClaimed.exchange(true)) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    // exit() was called from outside the event loop: the platform plugin lost the display.
    std::fputs("exit: the process is ending from outside the event loop; running the exit steps\n", stderr);
    path->runNow();
    std::fflush(nullptr);
    std::_Exit(0);
}
