/*
 * A test hook, armed from HALVO_TEST_NODE, that waits for the root's startup to finish and for the
 * bridge to stop checking, then runs one scripted scenario. The scenario either starts the node
 * through the bridge or through NodePress, or waits for a node the launch resumed by itself. It
 * prints a "test-node:" line on stderr and then triggers the tray's Exit, quits, or leaves the
 * program running. The coroutine reaches the root only through a QPointer and checks it after each
 * suspension, so it ends quietly if the root is destroyed meanwhile.
 */
#include "startup/TestNodeDriver.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "services/NodePress.h"
#include "startup/StateMyApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>

#include <cstdio>

namespace {

// The tray menu's Exit, as a user chooses it.
void triggerTrayExit(StateMyApp *root) {
    // The last menu entry is taken as Exit; with an empty menu list the same exit path is called
    // directly.
    const QList<QAction *> items = root->menuItems();
    if (items.isEmpty())
        root->exitApplication();
    else
        items.last()->trigger();
}

QCoro::Task<> drive(QPointer<StateMyApp> root, QString mode) {
    if (!root->startupFinished())
        co_await qCoro(root.data(), &StateMyApp::startupFinishedChanged);
    DaemonBridge &bridge = BridgeMgr::dBridge();
    // Polls in 100 ms steps, so a scenario never starts while the bridge is still checking the
    // node.
    while (root && bridge.isChecking())
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    if (!root)
        co_return;
    if (mode == QLatin1String("resume-exit")) {
        // Nothing is pressed: the launch itself resumes earning when the member left it so.
        for (int waited = 0;
             root && !(bridge.nodeState().running() && bridge.nodeState().online()) && waited < 600; ++waited)
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (!root)
            co_return;
        // The state is read again after the loop, so a timeout prints "not resumed" rather than
        // failing silently.
        std::fputs(bridge.nodeState().running() && bridge.nodeState().online() ? "test-node: resumed\n"
                                                                               : "test-node: not resumed\n",
                   stderr);
        std::fflush(stderr);
        // Flushed before Exit is triggered, so the line reaches the test before the program starts
        // ending.
        triggerTrayExit(root);
        co_return;
    }
    std::fputs("test-node: starting\n", stderr);
    if (mode == QLatin1String("member-start-exit")) {
        // The member's own start, as the dashboard's button and the tray's menu make it.
        const NodeOutcome outcome = co_await NodePress::run(NodePress::Start);
        const bool verified = outcome.kind == NodeOutcome::Done;
        // The root may have been destroyed while the press was awaited.
        if (!root)
            co_return;
        std::fputs(verified ? "test-node: online\n" : "test-node: start failed\n", stderr);
        std::fflush(stderr);
        triggerTrayExit(root);
        co_return;
    }
    if (mode == QLatin1String("start-exit")) {
        // The start request is on its way to the engine; the bridge still verifies it.
        bridge.startDaemon();
        triggerTrayExit(root);
        co_return;
    }
    // "start", "online-exit" and "online-quit" all reach this point and wait for the verified
    // result; on failure the reply's text is printed.
    const DaemonRunResult started = co_await bridge.startDaemon();
    if (!root)
        co_return;
    if (!started.verified)
        std::fprintf(stderr, "test-node: start failed: %s\n", qPrintable(started.reply.text));
    else
        std::fputs("test-node: online\n", stderr);
    std::fflush(stderr);
    // "start" neither exits nor quits, so the program keeps running after the line.
    if (mode == QLatin1String("online-exit"))
        triggerTrayExit(root);
    else if (mode == QLatin1String("online-quit"))
        QCoreApplication::quit();
}

} // namespace

namespace TestNodeDriver {

void armFromEnvironment(StateMyApp &root) {
    const QString mode = qEnvironmentVariable("HALVO_TEST_NODE");
    // Any value outside these six, including an unset variable, leaves the driver inert.
    if (mode != QLatin1String("start") && mode != QLatin1String("start-exit") &&
        mode != QLatin1String("online-exit") && mode != QLatin1String("online-quit") &&
        mode != QLatin1String("member-start-exit") && mode != QLatin1String("resume-exit"))
        return;
    // The task starts at once and returns at its first suspension; the rest runs from the event
    // loop.
    drive(QPointer<StateMyApp>(&root), mode);
}

} // namespace TestNodeDriver
