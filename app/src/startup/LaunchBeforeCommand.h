#pragma once

#include <QString>

// Start-up steps that run before the user interface exists. Each step is guarded on its own:
// a failure adds a note to `logBuffer` and the next step runs.
class LaunchBeforeCommand {
public:
    static void setUp();

    // One line per noteworthy start-up event, until written to the application log.
    static QString logBuffer;

private:
    static void note(const QString &line);
};
