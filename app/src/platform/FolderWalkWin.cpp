// The folder walks on Windows: FindFirstFileExW listings on extended-length paths ("\\?\"),
// so long paths and names with any characters work. Name-surrogate reparse points (symbolic
// links, junctions) are never entered; a folder being emptied is held open without delete
// sharing, so it cannot be swapped for a junction while its entries are removed.
#include "platform/FolderWalk.h"
#include "platform/FolderWalkContext.h"

#ifdef Q_OS_WIN

#include <QDir>
#include <QFileInfo>

#include <string>
#include <vector>

#include <windows.h>

namespace {

// One listing entry. reparseTag means something only when attributes carry
// FILE_ATTRIBUTE_REPARSE_POINT, which isLink checks first.
struct Entry {
    std::wstring name;
    DWORD attributes;
    DWORD reparseTag;
    quint64 size;
};

// Example: "C:/data/" becomes "\\?\C:\data", and "\\srv\share\x" becomes "\\?\UNC\srv\share\x". A
// path already in extended form is used as given.
std::wstring extendedPath(const QString &path) {
    QString full = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (full.startsWith(QLatin1String("\\\\?\\")))
        return full.toStdWString();
    if (full.startsWith(QLatin1String("\\\\")))
        full = QStringLiteral("\\\\?\\UNC\\") + full.mid(2);
    else
        full = QStringLiteral("\\\\?\\") + full;
    // Trailing separators are dropped except a drive root's, so "\\?\C:\" stays a valid root.
    while (full.endsWith(QLatin1Char('\\')) && !full.endsWith(QLatin1String(":\\")))
        full.chop(1);
    return full.toStdWString();
}

QString lastErrorText(const QString &path) {
    return path + QStringLiteral(": ") + qt_error_string(int(GetLastError()));
}

// Only name-surrogate reparse points count as links. Other reparse points are walked and removed
// like ordinary files and folders.
bool isLink(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag);
}

// Lists the entries of folder; false when the folder cannot be listed.
bool list(const std::wstring &folder, std::vector<Entry> &entries) {
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    // FindExInfoBasic skips the short names, and FIND_FIRST_EX_LARGE_FETCH asks for bigger batches
    // per call.
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND; // an empty drive root
    do {
        const wchar_t *n = data.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)))
            continue;
        // dwReserved0 holds the reparse tag for reparse points; the size is joined from its two
        // 32-bit halves.
        entries.push_back({n, data.dwFileAttributes, data.dwReserved0,
                           (quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
}

// Adds a separator unless the folder already ends with one, as a drive root does.
std::wstring join(const std::wstring &folder, const std::wstring &name) {
    if (!folder.empty() && folder.back() == L'\\')
        return folder + name;
    return folder + L'\\' + name;
}

using FolderWalkDetail::WalkContext;

void walkFolder(const std::wstring &folder, FolderWalk::Totals &totals, WalkContext &context) {
    std::vector<Entry> entries;
    if (!list(folder, entries))
        return;
    for (const Entry &entry : entries) {
        if (isLink(entry.attributes, entry.reparseTag))
            continue; // links are neither counted nor followed
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Counted before it is listed, so a folder that cannot be listed still counts, with
            // nothing inside it.
            ++totals.folders;
            const bool tracked = context.tracks();
            const size_t parentLength =
                tracked ? context.enter(QString::fromStdWString(entry.name).toStdString()) : 0;
            // As on POSIX: source figures of 300 bytes, 2 files and 1 folder add exactly those,
            // since the folder itself was already counted above.
            if (const FolderWalk::Totals *known = tracked ? context.finishedEarlier() : nullptr) {
                // Finished earlier: its figures are the source's.
                totals.bytes += known->bytes;
                totals.files += known->files;
                totals.folders += known->folders;
                context.leave(parentLength);
                continue;
            }
            // Taken after the folder was counted, so the difference is only its subtree.
            const FolderWalk::Totals before = totals;
            ++context.depth;
            walkFolder(join(folder, entry.name), totals, context);
            --context.depth;
            // Only a tracked folder stepped into the path, so only it steps back out.
            if (tracked) {
                context.finished(FolderWalkDetail::difference(totals, before));
                context.leave(parentLength);
            }
        } else {
            ++totals.files;
            totals.bytes += entry.size;
        }
    }
}

bool walkRoot(const QString &root, FolderWalk::Totals &totals, QString *error, WalkContext &context) {
    totals = {};
    if (root.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty path");
        return false;
    }
    const std::wstring path = extendedPath(root);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A root that cannot be read, or that is a plain file, fails here, with the system's reason or
    // "not a folder".
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (error)
            *error = attributes == INVALID_FILE_ATTRIBUTES ? lastErrorText(root)
                                                           : root + QStringLiteral(": not a folder");
        return false;
    }
    walkFolder(path, totals, context);
    if (context.record != nullptr)
        context.record->insert_or_assign(std::string(), totals);
    return true;
}

// Clears read-only first, because DeleteFileW refuses a read-only file. An entry already gone
// counts as removed.
bool removeFile(const std::wstring &path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Path-not-found is accepted too, for an entry whose parent vanished meanwhile.
bool removeFolderEntry(const std::wstring &path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return RemoveDirectoryW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

// Empties folder, which must be a real folder (not a link).
bool removeContents(const std::wstring &folder) {
    // Held open without delete sharing: nobody can rename it or put a junction in its place.
    HANDLE guard =
        CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // If the folder cannot be held open, nothing in it is removed.
    if (guard == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    // BACKUP_SEMANTICS is needed to open a folder handle, and OPEN_REPARSE_POINT opens a link
    // itself, so a junction put in place of the folder shows up here as a reparse point and is
    // refused rather than emptied.
    if (!GetFileInformationByHandle(guard, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(guard);
        return false;
    }
    std::vector<Entry> entries;
    // A failed listing marks the result as failed; the loop then has nothing to remove.
    bool ok = list(folder, entries);
    for (const Entry &entry : entries) {
        const std::wstring path = join(folder, entry.name);
        const bool folderEntry = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
        if (isLink(entry.attributes, entry.reparseTag)) {
            // The link itself goes; what it points to stays.
            if (!(folderEntry ? removeFolderEntry(path, entry.attributes)
                              : removeFile(path, entry.attributes)))
                ok = false;
        } else if (folderEntry) {
            // Recursion empties the real subfolder first, because RemoveDirectoryW removes only
            // empty folders.
            if (!removeContents(path) || !removeFolderEntry(path, entry.attributes))
                ok = false;
        } else if (!removeFile(path, entry.attributes)) {
            ok = false;
        }
    }
    // Closed before returning because the caller deletes this folder next, and that deletion
    // conflicts with a handle held open without delete sharing.
    CloseHandle(guard);
    return ok;
}

} // namespace

// Detail is ignored: the listing gives each file's size anyway, so sizes are always summed.
bool FolderWalk::measure(const QString &root, Detail, Totals &totals, QString *error, Subtrees *subtrees) {
    WalkContext context;
    context.record = subtrees;
    return walkRoot(root, totals, error, context);
}

bool FolderWalk::measureCopy(const QString &root, const Subtrees &source, Complete &complete, Totals &totals,
                             QString *error) {
    WalkContext context;
    context.source = &source;
    context.complete = &complete;
    return walkRoot(root, totals, error, context);
}

FolderWalk::Removal FolderWalk::removeTree(const QString &root, QString *error) {
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return Removal::Failed;
    };
    if (root.isEmpty())
        return fail(QStringLiteral("empty path"));
    const std::wstring path = extendedPath(root);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        // A missing file or a missing parent path both mean there is nothing to remove.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Removal::Absent;
        return fail(lastErrorText(root));
    }
    // A plain file is refused and left untouched.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(root + QStringLiteral(": not a folder"));
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link or junction given as the folder: only the link goes.
        if (!removeFolderEntry(path, data.dwFileAttributes))
            return fail(lastErrorText(root));
        return Removal::Removed;
    }
    // Removal of the folder is tried even after a partial emptying. The message then reports that
    // not everything could be deleted, instead of the bare error from the last call.
    const bool emptied = removeContents(path);
    if (!removeFolderEntry(path, data.dwFileAttributes))
        return fail(emptied ? lastErrorText(root)
                            : root + QStringLiteral(": not everything could be deleted"));
    return Removal::Removed;
}

#endif
