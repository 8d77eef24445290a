#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

// Writing the files the client keeps in its own folders. A symbolic link found where one of
// them belongs (planted by anyone who can write to the folder) is replaced by the file, never
// written through: the link's target is left as it is.
namespace OwnFiles {

// Writes `content` as the whole file at `path`, atomically: a fresh file beside it, flushed to
// the disk, renamed over `path` (a crash leaves the previous file). An existing file keeps its
// permissions; a new one gets the usual ones for the user's mask. Returns an empty text, or the
// reason of the failure in the system's words ("No space left on device"), `path` then unchanged.
QString replace(const QString &path, QByteArrayView content);

// Opens `file` on `path` for appending (`mode` holds Append, and ReadOnly where the caller
// also reads), creating the file when it is missing. A symbolic link at `path` is removed and a
// fresh file made in its place. Returns an empty text, or the reason of the failure.
QString openForAppend(QFile &file, const QString &path,
                      QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append);

// Removes a symbolic link at `path` (the link, not its target), for files written by code that
// cannot be told to refuse one (the database's); a file, or nothing, at `path` stays as it is.
// True when a link was removed.
bool dropLink(const QString &path);

} // namespace OwnFiles
