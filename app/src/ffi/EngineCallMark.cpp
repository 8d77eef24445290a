/*
 * Records which engine method a worker thread is inside, so a crash handler can report it. begin
 * writes a cleaned name into a fixed buffer behind an atomic flag, current copies it out without
 * allocating, and end clears the flag. methodOf takes the name from a JSON request, and
 * prepareThread gives the thread an alternate signal stack.
 */
#include "ffi/EngineCallMark.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// One engine worker writes these; a signal handler on any thread reads them.
char methodBuffer[EngineCallMark::kMethodCapacity] = {};
std::atomic<bool> inCall{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is read inside a signal handler");

bool plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

#ifdef Q_OS_UNIX
// The alternate stack of one thread, given back when the thread ends.
class AltStack {
public:
    AltStack() {
        stack_t old{};
        // When an alternate stack is already set, it is left alone and _memory stays null, so the
        // destructor does not disable it.
        if (::sigaltstack(nullptr, &old) == 0 && (old.ss_flags & SS_DISABLE) == 0)
            return; // a stack is already there
        // At least 64 KiB, or more when the platform's SIGSTKSZ asks for more.
        const std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(SIGSTKSZ), 64 * 1024);
        _memory = std::malloc(size);
        if (_memory == nullptr)
            return;
        stack_t stack{};
        stack.ss_sp = _memory;
        stack.ss_size = size;
        if (::sigaltstack(&stack, nullptr) != 0) {
            std::free(_memory);
            _memory = nullptr;
        }
    }
    ~AltStack() {
        if (_memory == nullptr)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        std::free(_memory);
    }
    AltStack(const AltStack &) = delete;
    AltStack &operator=(const AltStack &) = delete;

private:
    void *_memory = nullptr;
};
#endif

} // namespace

namespace EngineCallMark {

void begin(const QByteArray &method) {
    // The flag is cleared before the buffer is rewritten and set again after it, with release
    // order. A handler that sees it set also sees the finished name.
    inCall.store(false, std::memory_order_release);
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(method.size()), kMethodCapacity - 1);
    for (std::size_t i = 0; i < length; ++i) {
        const char c = method.at(static_cast<qsizetype>(i));
        methodBuffer[i] = plain(c) ? c : '?';
    }
    methodBuffer[length] = '\0';
    inCall.store(true, std::memory_order_release);
}

void end() {
    inCall.store(false, std::memory_order_release);
}

bool current(char *out, std::size_t size) noexcept {
    if (out == nullptr || size == 0 || !inCall.load(std::memory_order_acquire))
        return false;
    std::size_t i = 0;
    // Copying stops at the NUL, at the buffer's capacity, or one short of size, which leaves room
    // for the terminating NUL.
    for (; i + 1 < size && i < kMethodCapacity - 1 && methodBuffer[i] != '\0'; ++i)
        out[i] = methodBuffer[i];
    out[i] = '\0';
    return true;
}

QByteArray methodOf(const QByteArray &request) {
    // The parse throws no exceptions: malformed input gives a discarded value, which is not an
    // object, so the result is "unknown".
    const nlohmann::json parsed = nlohmann::json::parse(request.begin(), request.end(), nullptr, false);
    if (parsed.is_object()) {
        const auto it = parsed.find("method");
        if (it != parsed.end() && it->is_string() && !it->get_ref<const std::string &>().empty())
            return QByteArray::fromStdString(it->get<std::string>());
    }
    return QByteArrayLiteral("unknown");
}

void prepareThread() {
#ifdef Q_OS_UNIX
    // thread_local gives each thread its own stack, built on the thread's first call and destroyed
    // when that thread exits.
    thread_local AltStack stack;
    (void)stack;
#endif
}

} // namespace EngineCallMark
