/*
 * Takes and drops the repository's exclusive lock on each platform. A lock file is opened or
 * created in the repository and locked without waiting, and the open handle or descriptor is kept
 * as the sign that the lock is held. On Windows LockFileEx locks the file's first byte; elsewhere
 * flock locks the whole file. release closes the handle, which drops the lock, and the destructor
 * calls release, so the lock lasts exactly as long as the object.
 */
#include "repo_lock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <string>

namespace nodecore {

RepoLock::~RepoLock() {
    release();
}

#ifdef _WIN32

bool RepoLock::acquire(const std::filesystem::path &repo, bool &busy, std::string &why) {
    busy = false;
    // Any lock this object already holds is dropped first, so calling acquire twice does not leave
    // a handle open.
    release();
    const std::wstring path = (repo / fileName).wstring();
    // OPEN_ALWAYS creates the file when it is missing. The share flags let a second opener get a
    // handle, so it reaches LockFileEx and learns the lock is busy instead of failing to open.
    HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = "cannot open the lock file in the repo path";
        return false;
    }
    OVERLAPPED at = {};
    // LOCKFILE_FAIL_IMMEDIATELY turns a held lock into an error rather than a wait. One byte at
    // offset 0 is the region every holder contends for.
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Only ERROR_LOCK_VIOLATION counts as another holder. Any other failure is reported as an
        // error with busy left false.
        busy = GetLastError() == ERROR_LOCK_VIOLATION;
        why = busy ? "the repo path is in use by another running node" : "cannot lock the repo path";
        CloseHandle(handle);
        return false;
    }
    _handle = handle;
    return true;
}

void RepoLock::release() {
    if (_handle != nullptr) {
        CloseHandle(static_cast<HANDLE>(_handle));
        _handle = nullptr;
    }
}

bool RepoLock::held() const {
    return _handle != nullptr;
}

#else

bool RepoLock::acquire(const std::filesystem::path &repo, bool &busy, std::string &why) {
    busy = false;
    release();
    const std::string path = (repo / fileName).string();
    // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to programs started with
    // exec. Mode 0600 applies only when the file is created.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::string("cannot open the lock file in the repo path: ") + std::strerror(errno);
        return false;
    }
    // flock, not fcntl: its lock belongs to the open file, so two engines in one process
    // exclude each other as well as two processes do.
    int result;
    // A signal that interrupts flock is retried rather than taken as a failure.
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        // Only EWOULDBLOCK means another holder has the lock. errno is saved first because
        // strerror and close may change it.
        busy = error == EWOULDBLOCK;
        why = busy ? "the repo path is in use by another running node"
                   : std::string("cannot lock the repo path: ") + std::strerror(error);
        ::close(fd);
        return false;
    }
    _fd = fd;
    return true;
}

void RepoLock::release() {
    if (_fd >= 0) {
        // Closing the file releases the lock.
        ::close(_fd);
        _fd = -1;
    }
}

bool RepoLock::held() const {
    return _fd >= 0;
}

#endif

} // namespace nodecore
