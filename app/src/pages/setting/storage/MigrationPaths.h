#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Path rules and texts of the storage migration, free of any state so they can be checked alone.
namespace MigrationPaths {

// The folder name the new storage always gets below the folder the member picks.
inline const QString storageFolderName = QStringLiteral("halvoStorage");

// The path cleaned (".", ".." and doubled separators removed) and made absolute against the
// working directory, with "/" separators.
QString normalised(const QString &path);

// True when `path` is `basePath` or lies below it. Compares whole path components (so
// "/data/halvoStorage2" is not within "/data/halvoStorage"); case-insensitive on Windows.
bool isPathWithinBasePath(const QString &path, const QString &basePath);

// Same folder after normalisation.
bool samePath(const QString &a, const QString &b);

// "1.50GB", "12.00MB", "512 bytes", "0KB": a byte count as a record shows it.
QString formatBytes(quint64 bytes);

// "42.00 秒", "3.50 分钟", "1.20 小时": the estimate's time text (the same in both languages).
QString timeText(double seconds);

// The record's local time, "yyyy-MM-dd HH:mm:ss".
QString recordTime(const QDateTime &when);

// Why the folder `path` must not be deleted as residue of a migration, or "" when it may:
// it must be an existing, real folder reached without any link, not a volume's root, not the
// home folder, and neither the configured storage folder `configured`, nor a folder above it,
// nor a folder above `keep` (the other side of the migration).
QString refuseDeletion(const QString &path, const QString &configured, const QString &keep);

} // namespace MigrationPaths
