#include "startup/CrashSignals.h"

#include "ffi/EngineCallMark.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

struct Caught {
    int number;
    const char *name;
};
constexpr std::array<Caught, 5> caught{
    {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}}};

// What each signal did before the handler, given back before the signal is raised again.
std::array<struct sigaction, caught.size()> previous{};

// Two path buffers, so a later install never rewrites the one a handler may be reading.
char pathBuffers[2][PATH_MAX] = {};
std::atomic<const char *> markerFile{nullptr};
std::atomic<bool> written{false};
static_assert(std::atomic<const char *>::is_always_lock_free);

// The marker's text is built in a fixed buffer with these, then written at once.
class Text {
public:
    void add(const char *text) {
        for (; *text != '\0' && _size < sizeof _bytes; ++text)
            _bytes[_size++] = *text;
    }
    void add(long long value) {
        char digits[24];
        std::size_t count = 0;
        const bool negative = value < 0;
        unsigned long long rest =
            negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0 && count < sizeof digits);
        if (negative)
            add("-");
        while (count > 0 && _size < sizeof _bytes)
            _bytes[_size++] = digits[--count];
    }
    const char *data() const { return _bytes; }
    std::size_t size() const { return _size; }

private:
    char _bytes[256];
    std::size_t _size = 0;
};

void writeMarker(std::size_t index) {
    const char *path = markerFile.load(std::memory_order_acquire);
    if (path == nullptr || written.exchange(true))
        return;
    Text text;
    text.add("signal=");
    text.add(static_cast<long long>(caught[index].number));
    text.add("\nname=");
    text.add(caught[index].name);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    text.add("\ntime=");
    text.add(static_cast<long long>(now.tv_sec));
    char method[EngineCallMark::kMethodCapacity];
    const bool inEngine = EngineCallMark::current(method, sizeof method);
    text.add("\nengine_call=");
    text.add(inEngine ? "1" : "0");
    if (inEngine) {
        text.add("\nmethod=");
        text.add(method);
    }
    text.add("\n");
    // Whatever has the marker's name goes first, a planted link included; the new marker is a
    // file of its own (O_EXCL), so the write never follows a link to another file.
    ::unlink(path);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char *at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, at, left);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        at += done;
        left -= static_cast<std::size_t>(done);
    }
    ::close(fd);
}

void onFatalSignal(int number, siginfo_t *info, void * /*context*/) {
    const int savedErrno = errno;
    std::size_t index = 0;
    while (index < caught.size() && caught[index].number != number)
        ++index;
    if (index == caught.size())
        return;
    writeMarker(index);
    ::sigaction(number, &previous[index], nullptr);
    // A fault of an instruction happens again when the handler returns, now with the earlier
    // action; a signal that was sent (kill, raise, abort) is sent again. It is blocked until the
    // handler returns, so it ends the program there.
    if (info == nullptr || info->si_code <= 0 || number == SIGABRT)
        ::raise(number);
    errno = savedErrno;
}

#endif

} // namespace

namespace CrashSignals {

void install(const QString &markerPath) {
#ifdef Q_OS_UNIX
    static bool installed = false;
    static int next = 0;
    const QByteArray encoded = QFile::encodeName(markerPath);
    if (encoded.isEmpty() || encoded.size() >= PATH_MAX)
        return;
    char *buffer = pathBuffers[next];
    next = 1 - next;
    std::memcpy(buffer, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    buffer[encoded.size()] = '\0';
    markerFile.store(buffer, std::memory_order_release);
    if (installed)
        return;
    installed = true;
    // A stack overflow leaves no stack for the handler: it runs on a stack of its own.
    EngineCallMark::prepareThread();
    for (std::size_t i = 0; i < caught.size(); ++i) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(caught[i].number, &action, &previous[i]);
    }
#else
    Q_UNUSED(markerPath);
#endif
}

} // namespace CrashSignals
