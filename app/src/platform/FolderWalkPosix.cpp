// The folder walks on Linux (and other POSIX systems): every step is made relative to an open
// folder descriptor with O_NOFOLLOW, so a link swapped in during the walk is never followed
// and paths of any length work.
#include "platform/FolderWalk.h"
#include "platform/FolderWalkContext.h"

#ifndef Q_OS_WIN

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every subfolder is opened with these flags. O_NOFOLLOW makes openat fail with ELOOP on a link,
// and O_DIRECTORY makes it fail with ENOTDIR on a file, so a name swapped after listing is never
// entered.
constexpr int kOpenDir = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// True only for "." and "..", which readdir lists in every folder and which would make the walk
// loop.
bool isDots(const char *name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

QString errnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

using FolderWalkDetail::difference;
using FolderWalkDetail::WalkContext;

// Walks the open folder dfd (consumed).
void walkFolder(int dfd, FolderWalk::Detail detail, FolderWalk::Totals &totals, WalkContext &context) {
    // fdopendir takes over dfd, so it must be closed here on failure; on success, closedir at the
    // end closes it.
    DIR *dir = fdopendir(dfd);
    if (dir == nullptr) {
        ::close(dfd);
        return;
    }
    const int fd = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        if (isDots(entry->d_name))
            continue;
        unsigned char type = entry->d_type;
        struct stat st {};
        bool statted = false;
        // Some file systems report DT_UNKNOWN, and d_type carries no size, so fstatat is needed in
        // those cases. With CountOnly, a known regular file skips the call.
        if (type == DT_UNKNOWN || (type == DT_REG && detail == FolderWalk::Detail::WithSizes)) {
            if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // vanished meanwhile
            statted = true;
            // Anything neither a folder nor a regular file is mapped to DT_LNK, which both
            // branches below ignore.
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_REG) {
            ++totals.files;
            if (statted)
                totals.bytes += quint64(st.st_size);
        } else if (type == DT_DIR) {
            // Tracking stops once depth reaches subtreeDepth. Deeper folders still add to the
            // totals but leave the path and the tables alone.
            const bool tracked = context.tracks();
            const size_t parentLength = tracked ? context.enter(entry->d_name) : 0;
            // Puts the path back on every exit from this entry, whichever branch ends it.
            auto restore = [&context, parentLength, tracked] {
                if (tracked)
                    context.leave(parentLength);
            };
            // Example: a complete folder whose source figures are 300 bytes, 2 files and 1 folder
            // adds 300 bytes, 2 files and 2 folders (itself plus the one below) without being
            // opened.
            if (const FolderWalk::Totals *known = tracked ? context.finishedEarlier() : nullptr) {
                // Finished earlier: its figures are the source's.
                ++totals.folders;
                totals.bytes += known->bytes;
                totals.files += known->files;
                totals.folders += known->folders;
                restore();
                continue;
            }
            const int child = openat(fd, entry->d_name, kOpenDir);
            if (child < 0) {
                // ENOENT means it vanished; ENOTDIR or ELOOP means it was replaced by a file or a
                // link. Those are not counted, while other errors, such as a permission error,
                // are.
                if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                    ++totals.folders; // there, but cannot be read: counted, not entered
                restore();
                continue;
            }
            ++totals.folders;
            // Taken after the folder itself is counted, so the difference covers only what lies
            // below it, matching the rule that a root is not counted in its own figures.
            const FolderWalk::Totals before = totals;
            ++context.depth;
            walkFolder(child, detail, totals, context);
            --context.depth;
            if (tracked)
                context.finished(difference(totals, before));
            restore();
        }
        // Links, sockets, pipes and devices are neither counted nor followed.
    }
    closedir(dir);
}

bool walkRoot(const QString &root, FolderWalk::Detail detail, FolderWalk::Totals &totals, QString *error,
              WalkContext &context) {
    // Reset first, so a call that fails leaves all figures at zero.
    totals = {};
    if (root.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty path");
        return false;
    }
    const QByteArray path = QFile::encodeName(root);
    // Opened without O_NOFOLLOW, so a root that is a link to a folder is followed.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = root + QStringLiteral(": ") + errnoText(errno);
        return false;
    }
    walkFolder(fd, detail, totals, context);
    // The root's own figures are recorded under the empty path.
    if (context.record != nullptr)
        context.record->insert_or_assign(std::string(), totals);
    return true;
}

// Deletes what the open folder dfd (consumed) holds; device is the file system of the root.
bool removeContents(int dfd, dev_t device) {
    DIR *dir = fdopendir(dfd);
    if (dir == nullptr) {
        ::close(dfd);
        return false;
    }
    const int fd = dirfd(dir);
    // Names are read first: removing entries while reading the folder may skip some.
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (dirent *entry = readdir(dir)) {
        if (!isDots(entry->d_name))
            entries.emplace_back(entry->d_name, entry->d_type);
    }
    bool ok = true;
    for (const auto &[name, knownType] : entries) {
        // d_type is trusted when known. DT_UNKNOWN needs an fstatat, and an entry that vanished
        // meanwhile is skipped.
        bool isFolder = knownType == DT_DIR;
        if (knownType == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isFolder) {
            const int child = openat(fd, name.c_str(), kOpenDir);
            if (child < 0) {
                // Already gone is not a failure.
                if (errno == ENOENT)
                    continue;
                if (errno != ENOTDIR && errno != ELOOP) {
                    ok = false;
                    continue;
                }
                // Replaced by a link or a file meanwhile: removed as such below.
            } else {
                struct stat st {};
                // A child on another device is a mount point. It is left full and the removal
                // reports failure, so a mounted file system is never emptied.
                if (fstat(child, &st) != 0 || st.st_dev != device) {
                    // Another file system is mounted here: not ours to empty.
                    ::close(child);
                    ok = false;
                    continue;
                }
                // The folder is still removed after a partial emptying; unlinkat then fails with
                // ENOTEMPTY and ok stays false.
                if (!removeContents(child, device))
                    ok = false;
                if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                    ok = false;
                continue;
            }
        }
        // Files, links, sockets and anything not handled above are unlinked; a link goes without
        // its target being touched.
        if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT)
            ok = false;
    }
    closedir(dir);
    return ok;
}

} // namespace

bool FolderWalk::measure(const QString &root, Detail detail, Totals &totals, QString *error,
                         Subtrees *subtrees) {
    WalkContext context;
    context.record = subtrees;
    return walkRoot(root, detail, totals, error, context);
}

bool FolderWalk::measureCopy(const QString &root, const Subtrees &source, Complete &complete, Totals &totals,
                             QString *error) {
    WalkContext context;
    context.source = &source;
    context.complete = &complete;
    return walkRoot(root, Detail::WithSizes, totals, error, context);
}

FolderWalk::Removal FolderWalk::removeTree(const QString &root, QString *error) {
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return Removal::Failed;
    };
    if (root.isEmpty())
        return fail(QStringLiteral("empty path"));
    const QByteArray path = QFile::encodeName(root);
    struct stat st {};
    // lstat, not stat, so a root that is a link is seen as the link itself.
    if (lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return Removal::Absent;
        return fail(root + QStringLiteral(": ") + errnoText(errno));
    }
    if (S_ISLNK(st.st_mode)) {
        if (::unlink(path.constData()) != 0)
            return fail(root + QStringLiteral(": ") + errnoText(errno));
        return Removal::Removed;
    }
    if (!S_ISDIR(st.st_mode))
        return fail(root + QStringLiteral(": not a folder"));
    const int fd = ::open(path.constData(), kOpenDir);
    if (fd < 0)
        return fail(root + QStringLiteral(": ") + errnoText(errno));
    struct stat opened {};
    // The folder opened must be the one lstat saw. A rename or a link swapped in between would
    // show a different inode or device.
    if (fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        ::close(fd);
        return fail(root + QStringLiteral(": changed while being opened"));
    }
    // The root's device is passed down so that removeContents stops at mount points.
    const bool emptied = removeContents(fd, opened.st_dev);
    if (::rmdir(path.constData()) != 0) {
        const int code = errno;
        // Gone meanwhile still counts as removed.
        if (code == ENOENT)
            return Removal::Removed;
        // When emptying failed, rmdir's ENOTEMPTY would hide the cause, so the message says not
        // everything was deleted.
        return fail(root + QStringLiteral(": ") +
                    (emptied ? errnoText(code) : QStringLiteral("not everything could be deleted")));
    }
    return Removal::Removed;
}

#endif
