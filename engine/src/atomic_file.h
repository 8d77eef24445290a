#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nodecore {

// Writes `content` to `path` so that readers see either the old file or the whole new one:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over the target. Returns an empty string on success, else why not.
std::string writeFileAtomically(const std::filesystem::path &path, std::string_view content,
                                bool ownerOnly = false);

// Reads a whole file; returns false when it cannot be read.
bool readFile(const std::filesystem::path &path, std::string &out);

} // namespace nodecore
