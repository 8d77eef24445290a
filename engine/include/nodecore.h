/*
 * The node engine's C interface.
 *
 * JSONCall takes a NUL-terminated UTF-8 request {"method": name, "JSONParams": text} and
 * returns a NUL-terminated UTF-8 reply {"code": integer, "msg": text, "data": text}. The
 * reply is allocated by the engine and must be handed back to FreeCString, never freed by
 * the caller. The engine only reads the request during the call and never frees it.
 *
 * Shutdown stops the daemon (the network is told the node goes offline), cancels the
 * downloads and waits for every engine thread to end. It is safe to call more than once and
 * from any thread; the host calls it before it ends, since the engine does no work when the
 * process tears down its static objects. A later JSONCall may start the daemon again.
 */
#ifndef NODECORE_H
#define NODECORE_H

#if defined(_WIN32)
#if defined(NODECORE_BUILDING)
#define NODECORE_API __declspec(dllexport)
#else
#define NODECORE_API __declspec(dllimport)
#endif
#else
#define NODECORE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

NODECORE_API char *JSONCall(char *request);
NODECORE_API void FreeCString(char *reply);
NODECORE_API void Shutdown(void);

#ifdef __cplusplus
}
#endif

#endif /* NODECORE_H */
