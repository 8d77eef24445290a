#pragma once

// Small helpers that build folder trees for the folder tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace FolderFixture {

inline bool writeFile(const QString &path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(QByteArray(size, 'x')) == size;
}

// A file of size bytes that takes no room on disk.
inline bool writeSparseFile(const QString &path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

inline bool link(const QString &target, const QString &linkPath) {
    return QFile::link(target, linkPath);
}

} // namespace FolderFixture
