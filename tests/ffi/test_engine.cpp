// A scripted stand-in for the engine library, used only to provoke what the real engine never
// does: a null reply, an empty reply, a missing export. Built several times with different
// switches:
//   TEST_ENGINE_ECHO       replies with the request itself ("<empty>" asks for an empty reply);
//                          counts its Shutdown calls
//   TEST_ENGINE_NULL       JSONCall returns a null pointer; no Shutdown export
//   TEST_ENGINE_NO_FREE    the library has no FreeCString
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::atomic<int> calls{0};
std::atomic<unsigned long> lastThread{0};
std::atomic<int> shutdowns{0};
} // namespace

EXPORT int TestEngineShutdownCount() {
    return shutdowns.load();
}

EXPORT int TestEngineCallCount() {
    return calls.load();
}
EXPORT unsigned long TestEngineLastThread() {
    return lastThread.load();
}

EXPORT char *JSONCall(char *request) {
    ++calls;
    lastThread = static_cast<unsigned long>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
#if defined(TEST_ENGINE_NULL)
    (void)request;
    return nullptr;
#else
    const char *text = std::strcmp(request, "<empty>") == 0 ? "" : request;
    const size_t n = std::strlen(text);
    char *out = static_cast<char *>(std::malloc(n + 1));
    std::memcpy(out, text, n + 1);
    return out;
#endif
}

#if !defined(TEST_ENGINE_NO_FREE)
EXPORT void FreeCString(char *reply) {
    std::free(reply);
}
#endif

#if defined(TEST_ENGINE_ECHO)
EXPORT void Shutdown() {
    ++shutdowns;
}
#endif
