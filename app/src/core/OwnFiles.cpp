#include "core/OwnFiles.h"

#include <QFileInfo>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace OwnFiles {

#ifdef Q_OS_UNIX

namespace {

QString systemReason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Writes everything; false with errno set when the system refuses (a full disk, a size limit).
bool writeAll(int fd, const char *at, std::size_t left) {
    while (left > 0) {
        const ssize_t done = ::write(fd, at, left);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        if (done == 0) {
            errno = EIO;
            return false;
        }
        at += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

bool isLink(const QByteArray &path) {
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

QString replace(const QString &path, QByteArrayView content) {
    const QByteArray target = QFile::encodeName(path);
    const QFileInfo info(path);
    const QByteArray prefix = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                                QStringLiteral(".tmp-"));
    struct stat previous {};
    const bool existing = ::lstat(target.constData(), &previous) == 0 && S_ISREG(previous.st_mode);

    // A name of our own beside the file: O_EXCL never opens what is already there, link or not.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 32 && fd < 0; ++attempt) {
        temp = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return systemReason(errno);

    int failure = 0;
    if (existing && ::fchmod(fd, previous.st_mode & 0777) != 0)
        failure = errno;
    if (failure == 0 && !writeAll(fd, content.data(), static_cast<std::size_t>(content.size())))
        failure = errno;
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    // rename() puts the new file in place of whatever has the name, a link included, without
    // following it.
    if (failure == 0 && ::rename(temp.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temp.constData());
        return systemReason(failure);
    }
    return {};
}

QString openForAppend(QFile &file, const QString &path, QIODevice::OpenMode mode) {
    const QByteArray native = QFile::encodeName(path);
    const int flags = (mode.testFlag(QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT |
                      O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(native.constData(), flags, 0666);
    if (fd < 0) {
        const int code = errno;
        // A link stands where the file belongs: it goes, and a file of our own takes its place
        // (O_EXCL: should another link appear meanwhile, the open fails instead of following it).
        if (!isLink(native) || ::unlink(native.constData()) != 0)
            return systemReason(code);
        fd = ::open(native.constData(), flags | O_EXCL, 0666);
        if (fd < 0)
            return systemReason(errno);
    }
    if (!file.open(fd, mode | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        const QString reason = file.errorString();
        ::close(fd);
        return reason;
    }
    return {};
}

bool dropLink(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    return isLink(native) && ::unlink(native.constData()) == 0;
}

#else

QString replace(const QString &path, QByteArrayView content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.data(), content.size()) != content.size() ||
        !file.commit())
        return file.errorString();
    return {};
}

QString openForAppend(QFile &file, const QString &path, QIODevice::OpenMode mode) {
    file.setFileName(path);
    if (!file.open(mode | QIODevice::Append))
        return file.errorString();
    return {};
}

bool dropLink(const QString &path) {
    return QFileInfo(path).isSymLink() && QFile::remove(path);
}

#endif

} // namespace OwnFiles
