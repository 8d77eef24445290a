#pragma once

#include <QString>
#include <QStringList>

// The program's arguments, and the commands that talk to the running instance:
//   halvo_network [--headless]                  start (or bring the running one to the front)
//   halvo_network status|start|stop [--json]
//   halvo_network bind CODE [--json]
//   halvo_network logs [-f] [--json]
// Exit codes of a command: 0 done, 1 refused or failed, 2 usage error, 3 no instance running,
// 4 the running instance did not answer (frozen, or far too busy). "logs" ends with 0 when the
// reader of its output goes away.
namespace CommandLine {

enum ExitCode { Done = 0, Failed = 1, Usage = 2, NotRunning = 3, NoAnswer = 4 };

struct Arguments {
    enum Mode { Window, Headless, Command, Version, Help, Invalid };
    Mode mode = Window;
    QString command;
    QStringList operands;
    bool json = false;
    bool follow = false;
    QString error; // why the arguments are invalid
};

// Reads the arguments without an application object. Options the program does not know are
// left to Qt when the window starts (with their value); in a command they are a usage error.
Arguments parse(int argc, char **argv);

QString usage();
// The line printed when no instance runs.
QString notRunningText();

// Prints a usage error (as JSON with --json) and answers ExitCode::Usage.
int usageError(const Arguments &arguments);
// Runs a command against the running instance and prints its answer; the exit code. Needs an
// application object (a QCoreApplication is enough).
int run(const Arguments &arguments);

} // namespace CommandLine
