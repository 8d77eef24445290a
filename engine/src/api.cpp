/*
 * Forwards the three C entry points to the single Engine instance, copying each reply into a
 * malloc buffer for FreeCString to free; nullptr when that allocation fails.
 */
#include "nodecore.h"

#include "engine.h"

#include <cstdlib>
#include <cstring>

extern "C" {

NODECORE_API char *JSONCall(char *request) {
    const std::string reply = nodecore::Engine::instance().call(request);
    char *out = static_cast<char *>(std::malloc(reply.size() + 1));
    if (out == nullptr)
        return nullptr;
    std::memcpy(out, reply.c_str(), reply.size() + 1);
    return out;
}

NODECORE_API void FreeCString(char *reply) {
    std::free(reply);
}

NODECORE_API void Shutdown(void) {
    nodecore::Engine::instance().shutdown();
}
}
