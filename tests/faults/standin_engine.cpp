// A stand-in for the engine library with the same two entry points, misbehaving one way chosen at
// build time: STANDIN_GARBAGE answers text that is not JSON, STANDIN_HANG blocks in every call
// for 30 s (or until the file named by HALVO_STANDIN_RELEASE exists), STANDIN_CRASH dies of
// SIGSEGV in its first call (a write to a page it may not touch, as a real fault of the engine).
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/mman.h>
#include <sys/stat.h>

namespace {

char *copyOf(const char *text) {
    const std::size_t size = std::strlen(text) + 1;
    char *out = static_cast<char *>(std::malloc(size));
    std::memcpy(out, text, size);
    return out;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) char *JSONCall(const char *request) {
    (void)request;
#if defined(STANDIN_GARBAGE)
    return copyOf("\x01garbage {\"code\": ]] not json");
#elif defined(STANDIN_HANG)
    const char *release = std::getenv("HALVO_STANDIN_RELEASE");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    struct stat info {};
    while (std::chrono::steady_clock::now() < until && !(release && ::stat(release, &info) == 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return copyOf("{\"code\":-999,\"msg\":\"stand-in engine released\",\"data\":\"\"}");
#elif defined(STANDIN_CRASH)
    void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED)
        *static_cast<volatile int *>(page) = 1;
    std::raise(SIGSEGV);
    return copyOf("{}");
#endif
}

__attribute__((visibility("default"))) void FreeCString(char *text) {
    std::free(text);
}
}
