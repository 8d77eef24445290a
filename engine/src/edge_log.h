#pragma once

#include <mutex>
#include <string>

namespace nodecore {

// Appends the daemon's log lines to "edge.log": one compact JSON object per line,
// {"level","ts","msg","logger"}, with "level" in lower case ("info", "warning", "error")
// and "ts" the local time in ISO 8601 with its UTC offset (2024-05-07T13:45:12.345+02:00).
class EdgeLog {
public:
    void setPath(const std::string &path);
    void info(const std::string &msg, const char *logger = "edge") { write("info", msg, logger); }
    void warning(const std::string &msg, const char *logger = "edge") { write("warning", msg, logger); }
    void error(const std::string &msg, const char *logger = "edge") { write("error", msg, logger); }

    // The time stamp of a line written now.
    static std::string timestamp();

private:
    void write(const char *level, const std::string &msg, const char *logger);
    std::mutex _mutex;
    std::string _path;
};

} // namespace nodecore
