#pragma once

#include <filesystem>
#include <string>

namespace nodecore {

// An advisory lock on the file ".node.lock" inside a node's repository folder, held for as
// long as the object lives: while one node runs on a repository no other engine (in this
// process or any other) can start a node on it. The operating system releases it when the
// process ends, however it ends, so a killed node never leaves a lock behind.
class RepoLock {
public:
    static constexpr const char *fileName = ".node.lock";

    RepoLock() = default;
    RepoLock(const RepoLock &) = delete;
    RepoLock &operator=(const RepoLock &) = delete;
    ~RepoLock();

    // Takes the lock without waiting. False when another holder has it (`busy` is then true)
    // or the file cannot be opened (`why` says what failed).
    bool acquire(const std::filesystem::path &repo, bool &busy, std::string &why);
    void release();
    bool held() const;

private:
#ifdef _WIN32
    void *_handle = nullptr;
#else
    int _fd = -1;
#endif
};

} // namespace nodecore
