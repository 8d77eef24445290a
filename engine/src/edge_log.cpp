#include "edge_log.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace nodecore {

namespace {

std::string localTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
#if defined(_WIN32)
    localtime_s(&tm, &secs);
#else
    localtime_r(&secs, &tm);
#endif
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return buf;
}

} // namespace

void EdgeLog::setPath(const std::string &path) {
    std::lock_guard lock(_mutex);
    _path = path;
}

void EdgeLog::write(const char *level, const std::string &msg) {
    nlohmann::ordered_json line;
    line["level"] = level;
    line["ts"] = localTimestamp();
    line["msg"] = msg;
    line["logger"] = "edge";
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(_mutex);
    if (_path.empty())
        return;
    std::ofstream out(_path, std::ios::binary | std::ios::app);
    out << text;
}

} // namespace nodecore
