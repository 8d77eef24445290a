#include "startup/CommandLine.h"

#include "services/BindingCode.h"
#include "startup/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <cstdio>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

namespace {

// A command other than "logs -f" ends within this (a verified start retries for a while).
constexpr int kReplyLimitMs = 5 * 60 * 1000;
// A command waits this long for an instance that is still starting.
constexpr std::chrono::milliseconds kStartingWait{10000};

bool isCommand(const QString &word) {
    static const QStringList commands{QStringLiteral("status"), QStringLiteral("start"),
                                      QStringLiteral("stop"), QStringLiteral("bind"), QStringLiteral("logs")};
    return commands.contains(word);
}

void printOut(const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printErr(const QString &text) {
    const QString line = text.startsWith(QLatin1String("halvo_network")) ? text : "halvo_network: " + text;
    std::fputs(line.toLocal8Bit().constData(), stderr);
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
        printOut(QString::fromStdString(out.dump()));
    } else {
        printErr(message);
    }
    return exit;
}

// "2024-05-07T10:00:00+08:00 INFO node: message" of one line of the node's log.
QString logText(const std::string &raw) {
    const ojson line = ojson::parse(raw, nullptr, false);
    if (!line.is_object())
        return QString::fromStdString(raw);
    auto field = [&line](const char *key) {
        return line.contains(key) && line[key].is_string()
                   ? QString::fromStdString(line[key].get<std::string>())
                   : QString();
    };
    QString out = field("ts") + QLatin1Char(' ') + field("level");
    if (!field("logger").isEmpty())
        out += QLatin1Char(' ') + field("logger") + QLatin1Char(':');
    return out + QLatin1Char(' ') + field("msg");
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
            out.error = QStringLiteral("\"%1\" is not an identity code (it looks like "
                                       "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx)")
                            .arg(out.operands.first());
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
                          "exit codes: 0 done, 1 refused or failed, 2 usage error, 3 not running");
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
    std::unique_ptr<QLocalSocket> socket = SingleInstance::connectToRunning(kStartingWait);
    if (!socket)
        return fail(arguments, NotRunning, notRunningText());

    ojson request;
    request["cmd"] = arguments.command.toStdString();
    if (arguments.command == QLatin1String("bind"))
        request["code"] = arguments.operands.first().trimmed().toStdString();
    if (arguments.command == QLatin1String("logs"))
        request["follow"] = arguments.follow;
    SingleInstance::writeLine(socket.get(), request);
    socket->flush();

    const QDeadlineTimer deadline =
        arguments.follow ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(kReplyLimitMs);
    while (!deadline.hasExpired()) {
        while (socket->canReadLine()) {
            const std::string raw = socket->readLine().trimmed().toStdString();
            ojson line = ojson::parse(raw, nullptr, false);
            if (!line.is_object())
                continue;
            if (line.contains("log") && line["log"].is_string()) {
                const std::string log = line["log"].get<std::string>();
                printOut(arguments.json ? QString::fromStdString(log) : logText(log));
                continue;
            }
            if (!line.value("end", false))
                continue;
            const int exit = line.value("exit", int(Failed));
            const QString message = QString::fromStdString(line.value("message", std::string()));
            if (arguments.json) {
                line.erase("end");
                if (arguments.command != QLatin1String("logs"))
                    printOut(
                        QString::fromStdString(line.dump(-1, ' ', false, ojson::error_handler_t::replace)));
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
        const qint64 remaining = deadline.isForever() ? -1 : std::max<qint64>(1, deadline.remainingTime());
        socket->waitForReadyRead(static_cast<int>(remaining));
    }
    return fail(arguments, Failed,
                QStringLiteral("the running halvo_network ended the connection without an answer"));
}

} // namespace CommandLine
