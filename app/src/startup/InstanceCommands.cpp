/*
 * Serves requests from the single-instance socket. `handle` detaches `answer`, which wraps `serve`
 * so that even a throwing request gets a final line and a closed connection. `serve` checks field
 * types, sends {"accepted": true}, then dispatches; node commands first wait for `setReady`
 * through the `readyChanged` signal. Every answer ends with a line built by `finalLine`, whose
 * "exit" is 0, 1 or 2. After each await a QPointer to the object or the socket is checked, since
 * either may be destroyed meanwhile.
 */
#include "startup/InstanceCommands.h"

#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "core/AppInfo.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "services/BindingCode.h"
#include "services/GlobalService.h"
#include "services/NodeBinding.h"
#include "services/NodeLife.h"
#include "startup/ExitPath.h"
#include "startup/SingleInstance.h"
#include "store/PreferencesHelper.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QFile>
#include <QLocalSocket>
#include <QtConcurrent>

#include <climits>
#include <cstdint>
#include <exception>
#include <utility>

using ojson = nlohmann::ordered_json;

namespace {

// How often "logs" with follow rereads the log for new lines.
constexpr std::chrono::milliseconds kFollowPeriod{500};
// How far back from the end of the log the last lines are looked for.
constexpr qint64 kTailBytes = 256 * 1024;

std::string text(const QString &value) {
    return value.toStdString();
}

// "ok" is derived from the exit code, so the two can never disagree.
ojson finalLine(int exit, const QString &message) {
    ojson line;
    line["end"] = true;
    line["ok"] = exit == 0;
    line["exit"] = exit;
    line["message"] = text(message);
    return line;
}

// "[code] message" of an engine reply, the way the error sheet shows it.
QString replyReason(const EngineReply &reply) {
    // An unreadable reply uses its raw text when there is any.
    if (!reply.readable)
        return reply.text.isEmpty() ? QStringLiteral("no reply from the node") : reply.text;
    // A readable reply with code 0 means the engine accepted the order, yet the outcome was still
    // not a success.
    if (reply.code == 0)
        return QStringLiteral("the engine took the order but the node's state did not confirm it in time");
    return QStringLiteral("[%1] %2").arg(reply.code).arg(ErrorCode::withFileDetail(reply.code, reply.msg));
}

// `end` is the file offset just after the last whole line read; the next follow read starts there.
struct LogChunk {
    QList<QByteArray> lines;
    qint64 end = 0;
};

// The whole lines of `path` from `offset` on (or, with `offset` < 0, the last `count` lines),
// and the offset after the last whole line. A file shorter than `offset` was started anew.
LogChunk readLog(QString path, qint64 offset, int count) {
    // An unopenable file yields no lines and `end` 0.
    LogChunk chunk;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return chunk;
    const qint64 size = file.size();
    qint64 from = offset;
    // A negative offset asks for the tail: at most the last 256 KiB, e.g. a 1000-byte file is read
    // from 0. An offset past the size means the file was truncated, so reading restarts at 0.
    if (offset < 0 || offset > size)
        from = offset < 0 ? std::max<qint64>(0, size - kTailBytes) : 0;
    file.seek(from);
    const QByteArray bytes = file.read(size - from);
    const qsizetype lastBreak = bytes.lastIndexOf('\n');
    // For bytes "a\nb\nc" read from 100, lastBreak is 3 and end is 104; the partial "c" is read
    // again on the next call. With no line break at all, end stays at `from`.
    chunk.end = from + lastBreak + 1;
    if (lastBreak < 0)
        return chunk;
    // Cutting before the last break leaves no empty trailing element after the split.
    QList<QByteArray> lines = bytes.left(lastBreak).split('\n');
    // A tail taken from the middle of the file starts with a partial line.
    if (offset < 0 && from > 0 && !lines.isEmpty())
        lines.removeFirst();
    // The count applies only to the tail read; follow reads pass 0 and keep every new line.
    if (offset < 0 && lines.size() > count)
        lines = lines.mid(lines.size() - count);
    // Blank or whitespace-only lines are not sent.
    for (const QByteArray &line : lines)
        if (!line.trimmed().isEmpty())
            chunk.lines.append(line);
    return chunk;
}

// A QPointer becomes null once the socket is deleted, so this also covers a closed connection.
bool connected(const QPointer<QLocalSocket> &socket) {
    return socket && socket->state() == QLocalSocket::ConnectedState;
}

// Why the fields of a request cannot be served as they are (a usage error), or nothing.
QString requestProblem(const ojson &request) {
    // Only types and ranges are checked; a missing field is allowed and gets its default later.
    const std::string command = request.value("cmd", std::string());
    if (command == "logs") {
        if (const auto follow = request.find("follow"); follow != request.end() && !follow->is_boolean())
            return QStringLiteral("\"follow\" must be true or false");
        if (const auto lines = request.find("lines"); lines != request.end()) {
            // "lines" must fit an int, so the later read as int cannot overflow: 3000000000 or
            // 50.5 is refused, -5 passes and is later replaced by the default.
            const bool whole = lines->is_number_unsigned()  ? lines->get<std::uint64_t>() <= INT_MAX
                               : lines->is_number_integer() ? lines->get<std::int64_t>() >= INT_MIN &&
                                                                  lines->get<std::int64_t>() <= INT_MAX
                                                            : false;
            if (!whole)
                return QStringLiteral("\"lines\" must be a whole number");
        }
    } else if (command == "bind") {
        if (const auto code = request.find("code"); code != request.end() && !code->is_string())
            return QStringLiteral("\"code\" must be a text");
    }
    return {};
}

// What the command line is told while another action on the node runs (empty when none does).
QString busyText(NodeState::Activity activity) {
    // Idle yields an empty text, which means no {"waiting"} line is sent.
    switch (activity) {
    case NodeState::Starting:
        return QStringLiteral("the node is starting; this command waits for it to finish");
    case NodeState::Stopping:
        return QStringLiteral("the node is stopping; this command waits for it to finish");
    case NodeState::Restarting:
        return QStringLiteral("the node is restarting; this command waits for it to finish");
    case NodeState::Applying:
        return QStringLiteral("a setting is being applied to the node; this command waits for it to finish");
    case NodeState::Idle:
        break;
    }
    return {};
}

// Exit 1 in both cases; the text differs because the exit path itself stops the node.
ojson endingLine(bool start) {
    return finalLine(1, start ? QStringLiteral("halvo_network is ending; the node is not started")
                              : QStringLiteral("halvo_network is ending; it stops the node on its way out"));
}

// The program is on its exit path: it stops the node and ends.
bool ending() {
    const ExitPath *path = ExitPath::current();
    return path != nullptr && path->requested();
}

} // namespace

InstanceCommands::InstanceCommands(QString mode, QObject *parent) : QObject(parent), _mode(std::move(mode)) {}

// Idempotent: the signal fires only on the first call.
void InstanceCommands::setReady() {
    if (_ready)
        return;
    _ready = true;
    emit readyChanged();
}

void InstanceCommands::handle(QLocalSocket *socket, ojson request) {
    // The socket is wrapped in a QPointer so every later step can see it was deleted.
    detach(answer(QPointer<QLocalSocket>(socket), std::move(request)), this,
           QStringLiteral("instance command"));
}

// Exceptions from `serve` are caught here; the final line says only that the request failed, and
// the reason goes to the warning log.
QCoro::Task<> InstanceCommands::answer(QPointer<QLocalSocket> socket, ojson request) {
    // Every request gets an answer and its connection closed, even one that fails on the way.
    QString failure;
    try {
        co_await serve(socket, std::move(request));
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    qWarning().noquote() << "instance: a request failed:" << failure;
    // A caller that already hung up gets nothing more.
    if (!connected(socket))
        co_return;
    SingleInstance::writeLine(
        socket, finalLine(1, QStringLiteral("the request failed in the running halvo_network")));
    socket->disconnectFromServer();
}

// Usage errors end with exit 2 before any acknowledgement is sent.
QCoro::Task<> InstanceCommands::serve(QPointer<QLocalSocket> socket, ojson request) {
    const std::string command = request.value("cmd", std::string());
    if (const QString problem = requestProblem(request); !problem.isEmpty()) {
        if (connected(socket)) {
            SingleInstance::writeLine(socket, finalLine(2, problem));
            socket->disconnectFromServer();
        }
        co_return;
    }
    // The caller learns at once that this instance is alive: the answer itself may take long.
    if (connected(socket) && command != "raise")
        SingleInstance::writeLine(socket, ojson{{"accepted", true}});
    ojson reply;
    if (command == "raise") {
        reply = raise();
    } else if (command == "logs") {
        const bool follow = request.value("follow", false);
        // Both fields already passed `requestProblem`, so these conversions match their types.
        const int lines = request.value("lines", defaultLogLines);
        co_await logs(socket, follow, lines);
        // `logs` writes its own final line and closes the socket.
        co_return;
    } else if (command == "status" || command == "start" || command == "stop" || command == "bind") {
        // Waits up to `readyWait` for start-up; a timeout gives exit 1.
        if (!co_await waitReady()) {
            reply = finalLine(1, QStringLiteral("halvo_network is still starting; try again in a moment"));
        } else if (command == "status") {
            reply = co_await status();
        } else if (command == "bind") {
            reply = co_await bind(QString::fromStdString(request.value("code", std::string())));
        } else {
            reply = co_await startOrStop(command == "start", socket);
        }
    } else {
        reply = finalLine(2, QStringLiteral("unknown command \"%1\"").arg(QString::fromStdString(command)));
    }
    // Only deletion is checked here; `writeLine` gets the socket even if it is no longer
    // connected.
    if (!socket)
        co_return;
    SingleInstance::writeLine(socket, reply);
    socket->disconnectFromServer();
}

QCoro::Task<bool> InstanceCommands::waitReady() {
    // Already ready: no wait and no signal needed.
    if (_ready)
        co_return true;
    QPointer<InstanceCommands> self(this);
    // Resumes on `readyChanged` or after `readyWait`, whichever comes first; the object may be
    // gone by then, hence `self`.
    co_await qCoro(this, &InstanceCommands::readyChanged, readyWait);
    co_return self && self->_ready;
}

ojson InstanceCommands::nodeFields() const {
    ojson node;
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    const bool running = bridge != nullptr && bridge->nodeState().running();
    const bool online = bridge != nullptr && bridge->nodeState().online();
    // "online" wins over "running"; with no bridge the node is reported stopped.
    node["state"] = online ? "online" : running ? "running" : "stopped";
    node["running"] = running;
    node["online"] = online;
    QString nodeId = GlobalService::instance().nodeId();
    // Falls back to the id in the bridge's configuration when the global service has none yet.
    if (nodeId.isEmpty() && bridge != nullptr && bridge->hasCfgs())
        nodeId = bridge->cfgs().id();
    node["nodeId"] = text(nodeId);
    QString account;
    if (MinerBridge *miner = ServiceRegistry::find<MinerBridge>())
        account = miner->minerInfo.account;
    // Falls back to the stored "userAddress" preference, only when preferences were opened.
    if (account.isEmpty() && PreferencesHelper::prefs() != nullptr)
        account = PreferencesHelper::getString(QStringLiteral("userAddress")).value_or(QString());
    node["account"] = text(account);
    return node;
}

QCoro::Task<InstanceCommands::Reply> InstanceCommands::status() {
    QPointer<InstanceCommands> self(this);
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    // A fresh look at the node rather than the last poll's.
    if (bridge != nullptr && bridge->isActivated()) {
        try {
            co_await bridge->daemonState();
        } catch (const std::exception &error) {
            qDebug().noquote() << "instance: state:" << error.what();
        }
    }
    // The object may have been destroyed during the await.
    if (!self)
        co_return finalLine(1, QStringLiteral("halvo_network is ending"));
    const ojson node = nodeFields();
    const QString state = QString::fromStdString(node["state"].get<std::string>());
    const QString account = QString::fromStdString(node["account"].get<std::string>());
    QString message =
        QStringLiteral("node: %1\n")
            .arg(state == QLatin1String("running") ? QStringLiteral("running, not online yet") : state);
    message += QStringLiteral("node id: %1\n")
                   .arg(node["nodeId"].get<std::string>().empty()
                            ? QStringLiteral("(none yet)")
                            : QString::fromStdString(node["nodeId"].get<std::string>()));
    message += QStringLiteral("account: %1\n").arg(account.isEmpty() ? QStringLiteral("not bound") : account);
    message += QStringLiteral("version: %1\n").arg(AppInfo::version());
    message += QStringLiteral("instance: %1, pid %2").arg(_mode).arg(QCoreApplication::applicationPid());
    // The window part appears only when a window-state callback is set and returns text.
    const QString window = _windowState ? _windowState() : QString();
    if (!window.isEmpty())
        message += QStringLiteral(", window ") + window;
    ojson reply = finalLine(0, message);
    reply["node"] = node;
    reply["version"] = text(AppInfo::version());
    reply["mode"] = text(_mode);
    reply["pid"] = QCoreApplication::applicationPid();
    if (!window.isEmpty()) {
        reply["window"] = text(window);
        reply["windowShown"] = window == QLatin1String("shown");
    }
    reply["socket"] = text(SingleInstance::socketPath());
    co_return reply;
}

QCoro::Task<InstanceCommands::Reply> InstanceCommands::startOrStop(bool start,
                                                                   QPointer<QLocalSocket> socket) {
    QPointer<InstanceCommands> self(this);
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    // Without the bridge nothing can be started or stopped, so exit 1.
    if (bridge == nullptr)
        co_return finalLine(1, QStringLiteral("the node bridge is not available"));
    // The exit path stops the node; nothing starts it again or competes with that stop.
    NodeLife &life = NodeLife::instance();
    // Checked before queueing so the request does not compete with the exit path's stop.
    if (ending() || life.ending())
        co_return endingLine(start);
    // The caller learns that its command waits for another action on the node.
    if (const QString underWay = busyText(bridge->nodeState().activity()); !underWay.isEmpty()) {
        qDebug().noquote() << "instance:" << underWay;
        if (connected(socket))
            SingleInstance::writeLine(socket, ojson{{"waiting", underWay.toStdString()}});
    }
    NodeOutcome outcome;
    if (start)
        outcome = co_await life.start(NodeActor::Queued);
    else
        outcome = co_await life.stop(NodeActor::Queued);
    if (!self)
        co_return finalLine(1, QStringLiteral("halvo_network is ending"));
    // NodeLife refused the request; it is reported like the ending case.
    if (outcome.kind == NodeOutcome::Refused)
        co_return endingLine(start);
    ojson reply;
    // Nothing changed, so no identity step; exit 0 with the current node fields.
    if (outcome.kind == NodeOutcome::AlreadyThere) {
        reply = finalLine(0, start ? QStringLiteral("the node is already running")
                                   : QStringLiteral("the node is already stopped"));
        reply["node"] = nodeFields();
        co_return reply;
    }
    // A first start registers the node: its id is known from now on.
    if (start && outcome.kind == NodeOutcome::Done) {
        try {
            co_await NodeBinding::takeNodeIdentity();
        } catch (const std::exception &error) {
            qDebug().noquote() << "instance: node identity:" << error.what();
        }
        if (!self)
            co_return finalLine(1, QStringLiteral("halvo_network is ending"));
    }
    if (outcome.kind == NodeOutcome::Done)
        reply = finalLine(0, start ? QStringLiteral("the node is running")
                                   : QStringLiteral("the node is stopped"));
    else
        reply = finalLine(1, (start ? QStringLiteral("the node did not start: ")
                                    : QStringLiteral("the node did not stop: ")) +
                                 (outcome.why.isEmpty() ? replyReason(outcome.result.reply) : outcome.why));
    reply["node"] = nodeFields();
    co_return reply;
}

QCoro::Task<InstanceCommands::Reply> InstanceCommands::bind(QString code) {
    // The code's shape is checked on its trimmed text; a malformed one is a usage error (exit 2)
    // and is echoed only in masked form.
    if (!BindingCode::isValid(code.trimmed()))
        co_return finalLine(2,
                            QStringLiteral("\"%1\" is not an identity code").arg(BindingCode::masked(code)));
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    // Binding needs a running node; otherwise exit 1.
    if (bridge == nullptr || !bridge->nodeState().running())
        co_return finalLine(
            1, QStringLiteral("the node is not running; start it first with halvo_network start"));
    // The caller asked for this code by name: the account is accepted as it is.
    const NodeBinding::Outcome outcome = co_await NodeBinding::bind(code, NodeBinding::Confirm());
    ojson reply;
    if (outcome.bound())
        reply = finalLine(0, QStringLiteral("bound to account %1").arg(outcome.account));
    else
        reply = finalLine(outcome.step == NodeBinding::Step::Failed ? 1 : 2,
                          QStringLiteral("[%1] %2").arg(outcome.code).arg(outcome.message));
    reply["code"] = outcome.code;
    reply["account"] = text(outcome.account);
    reply["wallet"] = text(outcome.wallet);
    co_return reply;
}

QCoro::Task<> InstanceCommands::logs(QPointer<QLocalSocket> socket, bool follow, int lines) {
    const QString path = DaemonBridge::edgeLogPath();
    // A zero or negative count falls back to `defaultLogLines`.
    const int count = lines > 0 ? lines : defaultLogLines;
    // The file is read on a worker thread so the event loop keeps serving other requests.
    LogChunk chunk = co_await QtConcurrent::run(&readLog, path, qint64(-1), count);
    qint64 offset = chunk.end;
    // Without follow the loop runs once; with follow it ends only when the caller disconnects.
    for (;;) {
        if (!connected(socket))
            co_return;
        for (const QByteArray &line : chunk.lines) {
            ojson out;
            out["log"] = line.toStdString();
            SingleInstance::writeLine(socket, out);
        }
        if (!follow)
            break;
        co_await QCoro::sleepFor(kFollowPeriod);
        if (!connected(socket))
            co_return;
        // From the saved offset onward only lines completed since the last read arrive.
        chunk = co_await QtConcurrent::run(&readLog, path, offset, 0);
        offset = chunk.end;
    }
    // Reached only without follow, so the final line comes after the tail.
    SingleInstance::writeLine(socket, finalLine(0, QString()));
    socket->disconnectFromServer();
}

InstanceCommands::Reply InstanceCommands::raise() {
    // Exit 1 with "ending" set tells the launching instance this run is on its way out.
    if (ending()) {
        // The launch that asks waits for this run to end and then starts its own.
        ojson reply = finalLine(1, QStringLiteral("halvo_network is ending"));
        reply["ending"] = true;
        reply["mode"] = text(_mode);
        return reply;
    }
    // Without a raise callback there is no window, so the answer is a plain exit 0.
    if (!_raise) {
        ojson reply = finalLine(0, QStringLiteral("already running headless (no window)"));
        reply["mode"] = text(_mode);
        return reply;
    }
    qDebug() << "instance: raising the window for a second launch";
    _raise();
    ojson reply = finalLine(0, QString());
    reply["mode"] = text(_mode);
    return reply;
}
