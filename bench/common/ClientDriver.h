#pragma once

// For the benchmarks that drive the whole client from another process: the client started as
// halvo_network starts it (same start-up, same window), and the commands its driver writes to
// its standard input, a line each.
#include "bridge/NodeState.h"
#include "startup/AppStart.h"
#include "startup/StateMyApp.h"

#include <QApplication>
#include <QByteArray>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <unistd.h>

namespace bench {

// Calls `tell` with the node's state ("node-stopped", "node-online" or "node-reconnecting") each
// time it changes.
inline void watchNodeState(QObject *context, std::function<void(const QByteArray &)> tell) {
    NodeState &node = NodeState::instance();
    auto last = std::make_shared<QByteArray>();
    auto check = [last, tell] {
        const NodeState &now = NodeState::instance();
        const QByteArray state = !now.running() ? "node-stopped"
                                 : now.online() ? "node-online"
                                                : "node-reconnecting";
        if (state != *last) {
            *last = state;
            tell(state);
        }
    };
    QObject::connect(&node, &NodeState::runningChanged, context, check);
    QObject::connect(&node, &NodeState::onlineChanged, context, check);
}

// Hands each line of the standard input (trimmed, empty ones too) to `handle`, on the event
// loop, until the input ends.
inline void readCommands(QObject *context, std::function<void(const QByteArray &)> handle) {
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, context, [input, pending, handle] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        pending->append(buffer, n);
        while (pending->contains('\n')) {
            const QByteArray line = pending->left(pending->indexOf('\n')).trimmed();
            pending->remove(0, pending->indexOf('\n') + 1);
            handle(line);
        }
    });
}

// Runs the client until it quits; `wire` connects the benchmark's marks and commands to it
// once it has started, before the event loop runs. The event loop's exit code.
inline int runClient(int argc, char *argv[], const std::function<void(QApplication &, StateMyApp &)> &wire) {
    QApplication app(argc, argv);
    AppStart::prepare(app);
    StateMyApp root;
    root.start();
    wire(app, root);
    const int code = app.exec();
    AppStart::finish();
    return code;
}

} // namespace bench
