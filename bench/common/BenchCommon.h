#pragma once

// What every benchmark shares: the median of a run's samples, this process's resident memory,
// and the verdict line each figure ends with:
//   BENCH <figure> <value> <unit> target <op><number> PASS|MISS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

// The middle sample (the mean of the two middle ones of an even count); 0 for no samples.
inline double median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Resident memory of a process in kB (this one by default), or -1 when it cannot be read.
inline long residentKb(const std::string &pid = "self") {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Prints one figure's verdict; `op` is ">=" or "<=" (or "<", ">").
inline bool figure(const char *name, double value, const char *unit, const char *op, double target) {
    const std::string o(op);
    const bool pass = o == ">="  ? value >= target
                      : o == ">" ? value > target
                      : o == "<" ? value < target
                                 : value <= target;
    std::printf("BENCH %s %.2f %s target %s%g %s\n", name, value, unit, op, target, pass ? "PASS" : "MISS");
    std::fflush(stdout);
    return pass;
}

// Without a display, runs this program again on a virtual one (xvfb-run, 1280x840), marking the
// second run with the environment variable `marker` so that it does not try again; ends the
// process when xvfb-run cannot be started. Returns when there is a display.
inline void needDisplay(int argc, char *argv[], const char *marker) {
    const char *display = std::getenv("DISPLAY");
    const char *again = std::getenv(marker);
    if ((display != nullptr && *display != '\0') || (again != nullptr && *again != '\0'))
        return;
    setenv(marker, "1", 1);
    std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                             const_cast<char *>("-s"), const_cast<char *>("-screen 0 1280x840x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "no display, and xvfb-run could not be started\n");
    std::exit(1);
}

} // namespace bench
