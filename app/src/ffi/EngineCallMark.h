#pragma once

#include <QByteArray>

#include <cstddef>

// The engine method in progress on the engine worker, kept where a fatal-signal handler can read
// it: a fixed buffer and a flag, with no allocation and no lock. The executor marks the call just
// before it enters the library and clears the mark right after.
namespace EngineCallMark {

// Room for a method name and its terminating NUL; a longer name is cut.
constexpr std::size_t kMethodCapacity = 64;

// Marks a call of `method` as in progress. Characters outside letters, digits, '_', '-' and '.'
// are written as '?', so the mark is always one plain word.
void begin(const QByteArray &method);
void end();

// Copies the method of the call in progress into `out` (NUL-terminated, at most `size` bytes) and
// answers true, or answers false when no call is in progress. Safe inside a signal handler.
bool current(char *out, std::size_t size) noexcept;

// The "method" a request {"method": name, "JSONParams": text} names, or "unknown".
QByteArray methodOf(const QByteArray &request);

// Gives the calling thread an alternate signal stack (once, freed when the thread ends), so a
// fatal-signal handler still runs when the thread overflowed its stack. A stack already set
// (a sanitizer's) is kept.
void prepareThread();

// The mark for the length of a scope.
class Scope {
public:
    explicit Scope(const QByteArray &method) { begin(method); }
    ~Scope() { end(); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

} // namespace EngineCallMark
