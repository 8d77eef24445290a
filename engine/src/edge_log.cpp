/*
 * Formats log lines as JSON objects and appends them to the file named by setPath. Each line is
 * built before the mutex is taken; the file is then opened, appended to and closed under the lock,
 * so lines from several threads never interleave. While no path is set, lines are dropped.
 */
#include "edge_log.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace nodecore {

std::string EdgeLog::timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // The milliseconds come from the same now as the seconds, so the two parts agree.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    long offsetSeconds = 0;
#if defined(_WIN32)
    localtime_s(&tm, &secs);
    long tz = 0;
    _get_timezone(&tz);
    // _get_timezone gives seconds west of UTC, hence the sign flip; an hour is added while
    // daylight time is in force.
    offsetSeconds = -tz + (tm.tm_isdst > 0 ? 3600 : 0);
#else
    localtime_r(&secs, &tm);
    offsetSeconds = tm.tm_gmtoff;
#endif
    const char sign = offsetSeconds < 0 ? '-' : '+';
    // Example: an offset of -16200 s gives hours 16200/3600 = 4 and minutes (16200%3600)/60 = 30,
    // printed as -04:30.
    const long absOffset = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis), sign,
                  absOffset / 3600, (absOffset % 3600) / 60);
    return buf;
}

void EdgeLog::setPath(const std::string &path) {
    std::lock_guard lock(_mutex);
    _path = path;
    if (!_path.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::u8path(_path).parent_path(), ec);
    }
}

void EdgeLog::write(const char *level, const std::string &msg, const char *logger) {
    nlohmann::ordered_json line;
    line["level"] = level;
    line["ts"] = timestamp();
    line["msg"] = msg;
    line["logger"] = logger;
    // With the replace handler, invalid UTF-8 in msg is substituted instead of throwing.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(_mutex);
    if (_path.empty())
        return;
    std::ofstream out(std::filesystem::u8path(_path), std::ios::binary | std::ios::app);
    out << text;
}

} // namespace nodecore
