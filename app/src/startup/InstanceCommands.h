#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

class QLocalSocket;

// What the running instance (windowed or headless) does for its callers on the local socket:
// "status", "start", "stop", "bind" (with "code"), "logs" (with "follow" and "lines") and
// "raise". Start and stop are the home page's verified start and stop, bind the binding page's
// chain; each is acknowledged at once with {"accepted": true} and answered with a last line
// {"end": true, "ok", "exit", "message", …}, where "exit" is the command line's exit code (0 done,
// 1 refused or failed, 2 usage error: an unknown command or fields of the wrong type).
class InstanceCommands : public QObject {
    Q_OBJECT
public:
    // How long a command waits for the instance to finish its start-up.
    static constexpr std::chrono::milliseconds readyWait{120000};
    // The lines "logs" sends from the end of the node's log before it follows it.
    static constexpr int defaultLogLines = 50;

    // `mode` is "windowed" or "headless"; `raise` brings the window to the front (unset when
    // there is none).
    explicit InstanceCommands(QString mode, QObject *parent = nullptr);

    void setRaise(std::function<void()> raise) { _raise = std::move(raise); }
    // Says the start-up steps (folders, logs, bridge, poller) are done; commands wait for it.
    void setReady();
    bool ready() const { return _ready; }
    // What can be seen of the window ("shown", "minimised", "hidden"), for "status" (unset when
    // there is none).
    void setWindowState(std::function<QString()> state) { _windowState = std::move(state); }

    // Answers one request on `socket` and closes it.
    void handle(QLocalSocket *socket, nlohmann::ordered_json request);

    using Reply = nlohmann::ordered_json;
    // The verified start or stop, through the node's life service as a request that waits its
    // turn (services/NodeLife): one that arrives while another action on the node is under way
    // tells the caller it waits ({"waiting": text} on `socket`), waits for it to end, then looks
    // at the node afresh. So a "start" during a "stop" starts the node again once it has stopped.
    // While the program is ending, both are refused (exit 1): the exit path stops the node.
    QCoro::Task<Reply> startOrStop(bool start, QPointer<QLocalSocket> socket = {});

signals:
    void readyChanged();

private:
    QCoro::Task<> answer(QPointer<QLocalSocket> socket, nlohmann::ordered_json request);
    QCoro::Task<> serve(QPointer<QLocalSocket> socket, nlohmann::ordered_json request);
    QCoro::Task<bool> waitReady();
    QCoro::Task<Reply> status();
    QCoro::Task<Reply> bind(QString code);
    QCoro::Task<> logs(QPointer<QLocalSocket> socket, bool follow, int lines);
    Reply raise();
    nlohmann::ordered_json nodeFields() const;

    QString _mode;
    bool _ready = false;
    std::function<void()> _raise;
    std::function<QString()> _windowState;
};
