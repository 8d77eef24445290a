/*
 * Writes files by a write-then-rename step, removes the temporaries such writes leave behind, and
 * reads whole files. The temporary lives in the target's own folder, so the rename stays within
 * one file system. Its name comes from tempNameFor, and removeStaleTemporaries recognises exactly
 * that pattern through isTempNameOf, so the two must change together. On POSIX the bytes are
 * written with retries and synced to disk before the rename; on Windows they go through an
 * ofstream and a flush.
 */
#include "atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace nodecore {

namespace {

constexpr std::string_view tempMark = ".tmp-";

std::string tempNameFor(const fs::path &path) {
    // Each thread seeds its own generator once, so writers share no state and need no lock; a
    // 64-bit value in lower-case hex has 1 to 16 digits, as isTempNameOf expects.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::ostringstream name;
    name << '.' << path.filename().string() << tempMark << std::hex << rng();
    return name.str();
}

// True when `name` is a temporary name tempNameFor gives for `target`: ".<target>.tmp-" and
// 1 to 16 lower-case hex digits.
bool isTempNameOf(std::string_view name, std::string_view target) {
    // The shortest match is the dot, the target, ".tmp-" and one digit: 13 characters for target
    // "a.json".
    if (name.size() < 1 + target.size() + tempMark.size() + 1 || name.front() != '.')
        return false;
    name.remove_prefix(1);
    if (name.substr(0, target.size()) != target)
        return false;
    name.remove_prefix(target.size());
    if (name.substr(0, tempMark.size()) != tempMark)
        return false;
    name.remove_prefix(tempMark.size());
    if (name.empty() || name.size() > 16)
        return false;
    for (const char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

std::string writeFileAtomically(const fs::path &path, std::string_view content, bool ownerOnly) {
    const fs::path tmp = path.parent_path() / tempNameFor(path);
#if defined(_WIN32)
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return "cannot create " + tmp.string();
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out)
            return "cannot write " + tmp.string();
    }
#else
    // The file is owner-only (0600) when ownerOnly is set, else 0644; O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0)
        return "cannot create " + tmp.string() + ": " + std::strerror(errno);
    size_t written = 0;
    // write may store fewer bytes than asked, so the loop resumes from written; an interrupted
    // call is retried, and any other error removes the temporary file.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string why = std::strerror(errno);
            ::close(fd);
            std::error_code ignored;
            fs::remove(tmp, ignored);
            return "cannot write " + tmp.string() + ": " + why;
        }
        written += static_cast<size_t>(n);
    }
    // The bytes must be on disk before the rename publishes them under the target name.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return "cannot flush " + tmp.string();
    }
#endif
    std::error_code ec;
    // rename replaces any existing target, so readers see the old file until here and the new one
    // after; on failure the target is left as it was.
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return "cannot replace " + path.string() + ": " + ec.message();
    }
    return {};
}

// An unreadable folder gives an empty list; an error while iterating ends the scan with what was
// removed so far.
std::vector<std::string> removeStaleTemporaries(const fs::path &folder,
                                                std::initializer_list<std::string_view> targets,
                                                std::chrono::seconds olderThan) {
    std::vector<std::string> removed;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return removed;
    const auto now = fs::file_time_type::clock::now();
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry &entry = *it;
        const std::string name = entry.path().filename().string();
        bool ours = false;
        for (const std::string_view target : targets)
            ours = ours || isTempNameOf(name, target);
        // The entry itself, never what a link points at.
        std::error_code one;
        if (!ours || !fs::is_regular_file(entry.symlink_status(one)) || one)
            continue;
        const auto changed = fs::last_write_time(entry.path(), one);
        if (one || now - changed < olderThan)
            continue;
        if (fs::remove(entry.path(), one) && !one)
            removed.push_back(name);
    }
    return removed;
}

// Once the file opens, an empty file still gives true with an empty out; only a stream left bad
// counts as failure.
bool readFile(const fs::path &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    out = buf.str();
    return !in.bad();
}

} // namespace nodecore
