#pragma once

#include <filesystem>
#include <string>

namespace nodecore {

// A path as UTF-8 text (the engine's texts are UTF-8 on every platform).
inline std::string utf8(const std::filesystem::path &p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

} // namespace nodecore
