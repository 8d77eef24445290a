#pragma once

#include <cstdint>

// The fast path of reading a log file. The writers put every line in one exact compact shape,
//   {"level":"…","ts":"…","msg":"…","logger":"…"}
// keys in this order, no blanks. In that shape the four texts lie back to back behind fixed
// separators, so the line's start and the raw length of each text place them all; nothing is
// decoded while scanning. A line in any other shape (other key order, blanks, extra keys, a
// value that is not a text, bad escapes, anything after the object) is not taken: the reader
// hands it to the full parser (LogLineParser), which decides whether it is an entry.
//
// The scanner walks forward through one block of lines, finding quotes, backslashes and control
// characters 64 bytes at a time and keeping that window from one line to the next.
class LogLineScanner {
public:
    // Set in a raw length when the text holds escapes and must be decoded by the full rules.
    static constexpr std::uint32_t kEscaped = 0x80000000u;
    // Offsets within a line in the compact shape.
    static constexpr int kLevelAt = 10;   // after {"level":"
    static constexpr int kTsGap = 8;      // ","ts":"
    static constexpr int kMsgGap = 9;     // ","msg":"
    static constexpr int kLoggerGap = 12; // ","logger":"

    // A scanner of the bytes that end at `end`.
    explicit LogLineScanner(const char *end) : _end(end) {}

    // Scans the line that starts at `p`; lines are scanned in order of their start. When the
    // line is in the compact shape with four well-formed texts, stores the raw lengths of
    // level, ts, msg and logger in `raw` (each possibly marked kEscaped) and returns where the
    // next line starts (past its "\n", a "\r" before it allowed, or the end). Otherwise null.
    const char *scan(const char *p, std::uint32_t raw[4]);

    // The same for one line alone, ending at `end`.
    static const char *scan(const char *p, const char *end, std::uint32_t raw[4]) {
        return LogLineScanner(end).scan(p, raw);
    }

    // The offsets from the line's start of the four texts, given their raw lengths.
    static void offsets(const std::uint32_t raw[4], std::int64_t at[4]) {
        at[0] = kLevelAt;
        at[1] = at[0] + (raw[0] & ~kEscaped) + kTsGap;
        at[2] = at[1] + (raw[1] & ~kEscaped) + kMsgGap;
        at[3] = at[2] + (raw[2] & ~kEscaped) + kLoggerGap;
    }

private:
    // The first quote, backslash or control character at or after `from`, or the end.
    const char *next(const char *from);
    // The closing quote of the text whose body starts at `p`, or null.
    const char *textEnd(const char *p, std::uint32_t &raw);
    void load(const char *from);

    const char *_end;
    const char *_window = nullptr; // 64 bytes from here are in _mask
    std::uint64_t _mask = 0;       // bit i: _window[i] is a quote, backslash or control character
};
