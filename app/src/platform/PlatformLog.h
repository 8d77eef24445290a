#pragma once

#include <QString>

#include <functional>

// Where the shell utilities write their diagnostic lines ("app_log.txt" in the app data
// directory). The writer can be replaced so that the program's own log writer takes over.
class PlatformLog {
public:
    using Writer = std::function<void(const QString &)>;

    // Appends one line holding message to the log.
    static void appLog(const QString &message);
    // Replaces the writer; an empty writer restores the built-in one.
    static void setWriter(Writer writer);
    // The file the built-in writer appends to.
    static QString defaultLogPath();

private:
    static void _appendToFile(const QString &message);
};
