#pragma once

#include "daemon.h"

#include <string>

namespace nodecore {

// Answers one request text {"method","JSONParams"} with a reply text {"code","msg","data"}.
// Never throws.
class Engine {
public:
    static Engine &instance();
    std::string call(const char *request);

private:
    Daemon _daemon;
};

} // namespace nodecore
