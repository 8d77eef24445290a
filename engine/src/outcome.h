#pragma once

#include <string>

namespace nodecore {

// The result of an engine operation: a code of the engine's table (0 = success) and why.
struct Outcome {
    int code = 0;
    std::string msg;

    bool ok() const { return code == 0; }
};

} // namespace nodecore
