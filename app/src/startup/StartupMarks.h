#pragma once

// Opt-in start-up marks for the start-up benchmark: with HALVO_STARTUP_MARKS=1 in the
// environment, `mark("splash-frame")` prints "mark splash-frame <ms>" on stderr, the
// milliseconds since the process started. Silent otherwise.
namespace StartupMarks {
void mark(const char *name);
}
