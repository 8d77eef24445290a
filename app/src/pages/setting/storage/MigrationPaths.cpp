/*
 * Path and text helpers for the storage migration, holding no state. Every path check first goes
 * through normalised, so comparisons see absolute, cleaned, slash-separated text, and components
 * splits that text so that containment is decided by whole names. refuseDeletion runs its checks
 * in a fixed order and returns the first reason that applies.
 */
#include "pages/setting/storage/MigrationPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace MigrationPaths {

namespace {

// Windows file systems ignore case, so paths compare case-insensitively there; elsewhere case
// matters.
constexpr Qt::CaseSensitivity pathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

QStringList components(const QString &path) {
    // Empty parts are skipped, so "/" yields no components, which refuseDeletion treats as a root.
    return normalised(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString twoDecimals(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

QString normalised(const QString &path) {
    if (path.isEmpty())
        return {};
    QString text = QDir::fromNativeSeparators(path);
    // Relative paths resolve against the working directory: "a/../b" with working directory
    // "/home/u" becomes "/home/u/b".
    return QDir::cleanPath(QDir::current().absoluteFilePath(text));
}

bool isPathWithinBasePath(const QString &path, const QString &basePath) {
    if (path.isEmpty() || basePath.isEmpty())
        return false;
    const QStringList inner = components(path);
    const QStringList outer = components(basePath);
    // A base with more components cannot contain the path; otherwise each base component must
    // match the path's at the same place, so "/data/x/y" within "/data/x" matches "data" and "x"
    // and gives true.
    if (outer.size() > inner.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (inner.at(i).compare(outer.at(i), pathCase) != 0)
            return false;
    return true;
}

bool samePath(const QString &a, const QString &b) {
    return !a.isEmpty() && !b.isEmpty() && normalised(a).compare(normalised(b), pathCase) == 0;
}

QString formatBytes(quint64 bytes) {
    const double value = double(bytes);
    // Units step by 1024: 1536 bytes gives "1.50KB", and 1023 gives "1023 bytes".
    if (value >= 1099511627776.0)
        return twoDecimals(value / 1099511627776.0) + QStringLiteral("TB");
    if (value >= 1073741824.0)
        return twoDecimals(value / 1073741824.0) + QStringLiteral("GB");
    if (value >= 1048576.0)
        return twoDecimals(value / 1048576.0) + QStringLiteral("MB");
    if (value >= 1024.0)
        return twoDecimals(value / 1024.0) + QStringLiteral("KB");
    if (bytes != 0)
        return QString::number(bytes) + QStringLiteral(" bytes");
    return QStringLiteral("0KB");
}

QString timeText(double seconds) {
    // Negative estimates clamp to zero; 90 seconds falls in the minutes branch as "1.50".
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return twoDecimals(seconds) + QStringLiteral(" 秒");
    if (seconds >= 3600)
        return twoDecimals(seconds / 3600) + QStringLiteral(" 小时");
    return twoDecimals(seconds / 60) + QStringLiteral(" 分钟");
}

QString recordTime(const QDateTime &when) {
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString refuseDeletion(const QString &path, const QString &configured, const QString &keep) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("no folder named");
    const QString clean = normalised(path);
    const QFileInfo info(clean);
    // Links are checked before existence because exists() follows the link, so a dangling link is
    // reported as a link rather than as missing.
    if (info.isSymLink() || info.isJunction())
        return QStringLiteral("is a link: ") + clean;
    if (!info.exists())
        return QStringLiteral("does not exist: ") + clean;
    if (!info.isDir())
        return QStringLiteral("is not a folder: ") + clean;
    // Reached through a link somewhere above it: the real folder is elsewhere.
    if (info.canonicalFilePath().compare(clean, pathCase) != 0)
        return QStringLiteral("lies behind a link: ") + clean;
    // A path with no components, or one equal to its volume's mount point, is a root.
    if (components(clean).isEmpty() || QStorageInfo(clean).rootPath() == clean)
        return QStringLiteral("is the root of a volume: ") + clean;
    if (samePath(clean, QDir::homePath()) || isPathWithinBasePath(QDir::homePath(), clean))
        return QStringLiteral("holds the home folder: ") + clean;
    if (!configured.isEmpty() && isPathWithinBasePath(configured, clean))
        return QStringLiteral("holds the configured storage: ") + clean;
    if (!keep.isEmpty() && isPathWithinBasePath(keep, clean))
        return QStringLiteral("holds the other folder of the migration: ") + clean;
    return {};
}

} // namespace MigrationPaths
