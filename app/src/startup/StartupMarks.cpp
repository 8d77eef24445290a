#include "startup/StartupMarks.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#endif

namespace {

// Started when the program's static objects are made, before main.
const QElapsedTimer loaded = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();

// Milliseconds since the process started: from the kernel's start time where it is known,
// otherwise since the program's static objects were made.
qint64 sinceProcessStart() {
#ifdef Q_OS_LINUX
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22 (start time, clock ticks after boot) counts from the field after the name.
    const auto close = text.rfind(')');
    if (close != std::string::npos) {
        const char *p = text.c_str() + close + 2;
        unsigned long long start = 0;
        for (int field = 3; field <= 22 && *p; ++field) {
            if (field == 22)
                start = std::strtoull(p, nullptr, 10);
            while (*p && *p != ' ')
                ++p;
            while (*p == ' ')
                ++p;
        }
        timespec now{};
        if (start > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            const double ticks = double(sysconf(_SC_CLK_TCK));
            return qint64(now.tv_sec * 1000 + now.tv_nsec / 1000000 - double(start) * 1000.0 / ticks);
        }
    }
#endif
    return loaded.elapsed();
}

} // namespace

void StartupMarks::mark(const char *name) {
    static const bool on = qEnvironmentVariableIntValue("HALVO_STARTUP_MARKS") == 1;
    if (!on)
        return;
    std::fprintf(stderr, "mark %s %lld\n", name, static_cast<long long>(sinceProcessStart()));
    std::fflush(stderr);
}
