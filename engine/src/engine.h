#pragma once

#include "daemon.h"
#include "downloads.h"
#include "request.h"

#include <string>

namespace nodecore {

// Answers one request text {"method","JSONParams"} with a reply text {"code","msg","data"}.
// Never throws; may be called from several threads at once.
class Engine {
public:
    // The process's engine. It is never destroyed: its threads are ended by `shutdown`, not
    // by a static destructor racing the host's own teardown.
    static Engine &instance();
    std::string call(const char *request);
    // Stops the daemon and the downloads and joins their threads; idempotent.
    void shutdown();

private:
    // The daemon's life cycle, its configuration and its key (engine_node.cpp).
    Reply startDaemon(const ojson &params);
    Reply stopDaemon(const ojson &params);
    Reply state(const ojson &params);
    Reply restart(const ojson &params);
    Reply mergeConfig(const ojson &params);
    Reply sign(const ojson &params);
    // Disk-space releases, access points and downloads (engine_services.cpp).
    Reply stateFreeUpDisk(const ojson &params);
    Reply reqFreeUpDisk(const ojson &params);
    Reply checkLocators(const ojson &params);
    Reply downloadFile(const ojson &params);
    Reply downloadProgress(const ojson &params);
    Reply downloadCancel(const ojson &params);

    Daemon _daemon;
    Downloads _downloads;
};

} // namespace nodecore
