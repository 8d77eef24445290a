#pragma once

// CPU time (user and system) the calling thread has used so far, in seconds. Parts of the
// client that run on worker threads time their own cost with it, so a figure names the work
// it measures and not whatever else the process does meanwhile.
#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

inline double threadCpuSeconds() {
#ifdef _WIN32
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user))
        return 0;
    auto ticks = [](const FILETIME &t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return double(ticks(kernel) + ticks(user)) / 1e7; // 100 ns units
#else
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
#endif
}
