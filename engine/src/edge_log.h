#pragma once

#include <mutex>
#include <string>

namespace nodecore {

// Appends the daemon's log lines to "edge.log": one compact JSON object per line,
// {"level","ts","msg","logger"}, with "ts" the local time "yyyy-MM-dd HH:mm:ss.zzz".
class EdgeLog {
public:
    void setPath(const std::string &path);
    void info(const std::string &msg) { write("INFO", msg); }
    void warning(const std::string &msg) { write("WARNING", msg); }

private:
    void write(const char *level, const std::string &msg);
    std::mutex _mutex;
    std::string _path;
};

} // namespace nodecore
