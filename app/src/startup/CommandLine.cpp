#include "startup/CommandLine.h"

#include "services/BindingCode.h"
#include "startup/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>
#endif

using ojson = nlohmann::ordered_json;

namespace {

// The instance acknowledges a request as soon as it reads it; one that says nothing for this
// long is frozen or far too busy to serve.
constexpr int kAnswerLimitMs = 5000;
// Acknowledged, a command other than "logs -f" ends within this (a verified start retries for a
// while, and a command waits for the instance's start-up).
constexpr int kReplyLimitMs = 5 * 60 * 1000;
// A command waits this long for an instance that is still starting.
constexpr std::chrono::milliseconds kStartingWait{10000};

bool isCommand(const QString &word) {
    static const QStringList commands{QStringLiteral("status"), QStringLiteral("start"),
                                      QStringLiteral("stop"), QStringLiteral("bind"), QStringLiteral("logs")};
    return commands.contains(word);
}

// Text for a terminal: control characters (C0, DEL, C1) are written as \xHH, so that nothing a
// server, the node's log or an argument holds can move the cursor, clear the screen or retitle
// the window. Tabs stay, and line breaks where `keepBreaks` says so.
QString terminalSafe(const QString &text, bool keepBreaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u < 0xa0);
        if (!control || u == u'\t' || (keepBreaks && u == u'\n'))
            out += c;
        else
            out += QStringLiteral("\\x%1").arg(static_cast<uint>(u), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Whether UTF-8 text holds a raw control character (C0, DEL, or C1 as the pair C2 80…9F).
bool holdsControls(const std::string &text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f)
            return true;
        if (byte == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80)
            return true;
    }
    return false;
}

// One JSON value on one line. The dump escapes C0 itself; DEL and C1, which it writes as they
// are, are escaped by its ASCII-only form when present.
std::string jsonText(const ojson &value) {
    std::string out = value.dump(-1, ' ', false, ojson::error_handler_t::replace);
    if (holdsControls(out))
        out = value.dump(-1, ' ', true, ojson::error_handler_t::replace);
    return out;
}

// False when the output is gone (its reader closed the pipe: EPIPE, as SIGPIPE is ignored).
bool printOut(const QString &text) {
    std::fputs(terminalSafe(text, true).toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

void printErr(const QString &text) {
    const QString line = text.startsWith(QLatin1String("halvo_network")) ? text : "halvo_network: " + text;
    std::fputs(terminalSafe(line, true).toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// With --json every outcome is one JSON object on stdout; otherwise a failure goes to stderr.
int fail(const CommandLine::Arguments &arguments, int exit, const QString &message) {
    if (arguments.json) {
        ojson out;
        out["ok"] = false;
        out["exit"] = exit;
        out["message"] = message.toStdString();
        printOut(QString::fromStdString(jsonText(out)));
    } else {
        printErr(message);
    }
    return exit;
}

// "2024-05-07T10:00:00+08:00 INFO node: message" of one line of the node's log.
QString logText(const std::string &raw) {
    const ojson line = ojson::parse(raw, nullptr, false);
    if (!line.is_object())
        return terminalSafe(QString::fromStdString(raw), false);
    auto field = [&line](const char *key) {
        return line.contains(key) && line[key].is_string()
                   ? QString::fromStdString(line[key].get<std::string>())
                   : QString();
    };
    QString out = field("ts") + QLatin1Char(' ') + field("level");
    if (!field("logger").isEmpty())
        out += QLatin1Char(' ') + field("logger") + QLatin1Char(':');
    // A message's own line breaks would pass for lines of the log.
    return terminalSafe(out + QLatin1Char(' ') + field("msg"), false);
}

// A log line for --json: as the log holds it (a JSON text), unless it holds raw control characters.
QString logJson(const std::string &raw) {
    if (!holdsControls(raw))
        return QString::fromStdString(raw);
    const ojson line = ojson::parse(raw, nullptr, false);
    return line.is_discarded() ? terminalSafe(QString::fromStdString(raw), false)
                               : QString::fromStdString(jsonText(line));
}

enum class Wait { Readable, OutputClosed, TimedOut };

// Waits until the instance sent something (or closed the connection) or the deadline passed;
// with `watchOutput`, also until the reader of the output went away, so that a "logs -f" whose
// reader ended ("| head -1") ends while no line comes.
Wait waitForInstance(QLocalSocket &socket, bool watchOutput, const QDeadlineTimer &deadline) {
#ifdef Q_OS_UNIX
    // POLLERR/POLLHUP on the output come without being asked for: a pipe without readers, a
    // terminal hung up. A file or a terminal in use reports neither.
    pollfd fds[2] = {{static_cast<int>(socket.socketDescriptor()), POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    for (;;) {
        const qint64 remaining = deadline.remainingTime();
        const int timeout = remaining < 0 ? -1 : static_cast<int>(std::min<qint64>(remaining, INT_MAX));
        const int ready = ::poll(fds, watchOutput ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Wait::TimedOut;
        if (watchOutput && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return Wait::OutputClosed;
        if (fds[0].revents != 0) {
            // Ready: the socket takes in what came (or sees the close) without blocking.
            socket.waitForReadyRead(0);
            return Wait::Readable;
        }
    }
#else
    Q_UNUSED(watchOutput);
    const qint64 remaining = deadline.remainingTime();
    socket.waitForReadyRead(remaining < 0 ? -1 : static_cast<int>(std::min<qint64>(remaining, INT_MAX)));
    return Wait::Readable;
#endif
}

} // namespace

namespace CommandLine {

Arguments parse(int argc, char **argv) {
    Arguments out;
    bool previousWasForeign = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool foreignValue = previousWasForeign;
        previousWasForeign = false;
        if (arg == QLatin1String("--version")) {
            out.mode = Arguments::Version;
            return out;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            out.mode = Arguments::Help;
            return out;
        }
        if (arg == QLatin1String("--headless")) {
            if (out.mode == Arguments::Command) {
                out.error = QStringLiteral("--headless does not go with a command");
                out.mode = Arguments::Invalid;
                return out;
            }
            out.mode = Arguments::Headless;
        } else if (arg == QLatin1String("--json")) {
            out.json = true;
        } else if (arg == QLatin1String("-f") || arg == QLatin1String("--follow")) {
            out.follow = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            // Qt's own options (-platform NAME, -style NAME, …) for the window.
            out.operands.append(arg);
            previousWasForeign = true;
        } else if (out.command.isEmpty() && !foreignValue) {
            out.command = arg;
        } else {
            out.operands.append(arg);
        }
    }
    const bool anyCommandOption = out.json || out.follow;
    if (out.command.isEmpty()) {
        if (anyCommandOption) {
            out.error = QStringLiteral("--json and -f go with a command");
            out.mode = Arguments::Invalid;
        }
        return out;
    }
    if (out.mode == Arguments::Headless || !isCommand(out.command)) {
        out.error = out.mode == Arguments::Headless
                        ? QStringLiteral("--headless does not go with a command")
                        : QStringLiteral("unknown command \"%1\"").arg(out.command);
        out.mode = Arguments::Invalid;
        return out;
    }
    out.mode = Arguments::Command;
    for (const QString &operand : std::as_const(out.operands)) {
        if (operand.startsWith(QLatin1Char('-'))) {
            out.error = QStringLiteral("unknown option \"%1\"").arg(operand);
            out.mode = Arguments::Invalid;
            return out;
        }
    }
    if (out.command == QLatin1String("bind")) {
        if (out.operands.size() != 1) {
            out.error = out.operands.isEmpty()
                            ? QStringLiteral("bind needs an identity code: halvo_network bind CODE")
                            : QStringLiteral("bind takes one identity code");
        } else if (!BindingCode::isValid(out.operands.first().trimmed())) {
            // Masked as the instance masks it: whatever was typed may be a secret.
            out.error = QStringLiteral("\"%1\" is not an identity code (it looks like "
                                       "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx)")
                            .arg(BindingCode::masked(out.operands.first()));
        }
    } else if (!out.operands.isEmpty()) {
        out.error = QStringLiteral("%1 takes no arguments").arg(out.command);
    }
    if (out.follow && out.command != QLatin1String("logs"))
        out.error = QStringLiteral("-f goes with logs only");
    if (!out.error.isEmpty())
        out.mode = Arguments::Invalid;
    return out;
}

QString usage() {
    return QStringLiteral("usage: halvo_network [--headless]\n"
                          "       halvo_network status|start|stop [--json]\n"
                          "       halvo_network bind CODE [--json]\n"
                          "       halvo_network logs [-f] [--json]\n"
                          "exit codes: 0 done, 1 refused or failed, 2 usage error, 3 not running,\n"
                          "            4 the running instance did not answer");
}

QString notRunningText() {
    return QStringLiteral("halvo_network is not running; start it with halvo_network --headless");
}

int usageError(const Arguments &arguments) {
    const int exit = fail(arguments, Usage, arguments.error);
    if (!arguments.json)
        std::fputs((usage() + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    return exit;
}

int run(const Arguments &arguments) {
#ifdef Q_OS_UNIX
    // An output whose reader went away is told by the failing write (EPIPE) and ends a "logs"
    // quietly, rather than by a signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    bool lockHeld = false;
    std::unique_ptr<QLocalSocket> socket = SingleInstance::connectToRunning(kStartingWait, &lockHeld);
    if (!socket && lockHeld)
        return fail(arguments, NoAnswer,
                    QStringLiteral("another halvo_network holds %1 but does not answer on %2")
                        .arg(SingleInstance::lockPath(), SingleInstance::socketPath()));
    if (!socket)
        return fail(arguments, NotRunning, notRunningText());

    const bool logs = arguments.command == QLatin1String("logs");
    QString code;
    ojson request;
    request["cmd"] = arguments.command.toStdString();
    if (arguments.command == QLatin1String("bind")) {
        code = arguments.operands.first().trimmed();
        request["code"] = code.toStdString();
    }
    if (logs)
        request["follow"] = arguments.follow;
    SingleInstance::writeLine(socket.get(), request);
    socket->flush();
    // Whatever the instance says, the code it was sent is not shown again.
    auto shown = [&code](QString text) {
        return code.isEmpty() ? text : text.replace(code, BindingCode::masked(code));
    };

    bool answered = false;
    QDeadlineTimer deadline(kAnswerLimitMs);
    for (;;) {
        while (socket->canReadLine()) {
            const std::string raw = socket->readLine().trimmed().toStdString();
            ojson line = ojson::parse(raw, nullptr, false);
            if (!line.is_object())
                continue;
            if (!answered) {
                answered = true;
                deadline = arguments.follow ? QDeadlineTimer(QDeadlineTimer::Forever)
                                            : QDeadlineTimer(kReplyLimitMs);
            }
            if (line.contains("log") && line["log"].is_string()) {
                const std::string log = line["log"].get<std::string>();
                // A reader that has what it wanted ("| head -1") ends the command.
                if (!printOut(arguments.json ? logJson(log) : logText(log)))
                    return Done;
                continue;
            }
            // The command waits for another action on the node: said once, on stderr.
            if (line.contains("waiting") && line["waiting"].is_string()) {
                printErr(QString::fromStdString(line["waiting"].get<std::string>()));
                continue;
            }
            if (!line.contains("end") || line["end"] != true)
                continue;
            const int exit = line.contains("exit") && line["exit"].is_number_integer()
                                 ? line["exit"].get<int>()
                                 : int(Failed);
            const QString message = shown(line.contains("message") && line["message"].is_string()
                                              ? QString::fromStdString(line["message"].get<std::string>())
                                              : QString());
            if (arguments.json) {
                line.erase("end");
                if (line.contains("message"))
                    line["message"] = message.toStdString();
                if (!logs)
                    printOut(QString::fromStdString(jsonText(line)));
            } else if (exit == Done) {
                if (!message.isEmpty())
                    printOut(message);
            } else {
                printErr(message);
            }
            return exit;
        }
        if (socket->state() != QLocalSocket::ConnectedState && socket->bytesAvailable() == 0)
            break;
        if (deadline.hasExpired())
            return fail(arguments, NoAnswer,
                        answered ? QStringLiteral("the running halvo_network did not finish its answer "
                                                  "within %1 s")
                                       .arg(kReplyLimitMs / 1000)
                                 : QStringLiteral("the running halvo_network did not answer within %1 s")
                                       .arg(kAnswerLimitMs / 1000));
        if (waitForInstance(*socket, logs, deadline) == Wait::OutputClosed)
            return Done;
    }
    return fail(arguments, Failed,
                QStringLiteral("the running halvo_network ended the connection without an answer"));
}

} // namespace CommandLine
