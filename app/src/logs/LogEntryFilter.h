#pragma once

#include "logs/LogEntries.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// The kinds of level a log entry is shown and filtered by. The client names its levels in
// capitals ("INFO", "WARNING", "SEVERE"), the engine in lower case ("info", "warning", "error").
enum class LogLevelKind { Info, Warning, Error };

// Which entries of a file are shown: those whose level is of `level` (any when it is All) and
// whose level, time or message holds `text`, case-insensitively (any when it is empty). A raw
// line (not a well-formed entry) has no level: it passes only All, and `text` is sought in it.
struct LogEntryFilter {
    enum Level { All, Info, Warning, Error };

    QString text;
    Level level = All;

    bool isEmpty() const { return level == All && text.isEmpty(); }

    // "WARNING" and "warning" are warnings, "SEVERE" and "error" errors, anything else info.
    static LogLevelKind kindOf(const QString &level);

    // The indices of the entries of `entries` that pass, in their order. Decodes every entry it
    // looks at: run it on a worker for a large file. Gives up (with what it has) once `stop`
    // turns true.
    std::vector<qsizetype> apply(const LogEntries &entries, const std::atomic<bool> *stop = nullptr) const;
};
