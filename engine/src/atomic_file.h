#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nodecore {

// Writes `content` to `path` so that readers see either the old file or the whole new one:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over the target. Returns an empty string on success, else why not.
std::string writeFileAtomically(const std::filesystem::path &path, std::string_view content,
                                bool ownerOnly = false);

// Removes the temporary files that writeFileAtomically left in `folder` for the given target
// names (a write cut short by a crash or a kill), and answers their names. Only regular files
// named exactly as that function names them and not changed for `olderThan` are removed (a
// write under way elsewhere keeps its file); links, folders and other names are left alone.
std::vector<std::string> removeStaleTemporaries(const std::filesystem::path &folder,
                                                std::initializer_list<std::string_view> targets,
                                                std::chrono::seconds olderThan);

// Reads a whole file; returns false when it cannot be read.
bool readFile(const std::filesystem::path &path, std::string &out);

} // namespace nodecore
