#include "pages/setting/storage/MigrationRecovery.h"

#include "core/ServiceRegistry.h"
#include "pages/setting/storage/MigrationMeasure.h"
#include "pages/setting/storage/MigrationPaths.h"
#include "pages/setting/storage/StorageMigration.h"
#include "platform/FolderMoveUtils.h"
#include "platform/NativeTool.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"
#include "store/TableHistory.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>

#include <exception>
#include <optional>

namespace {

const QString kStatus = QStringLiteral("copyFileStatus");
const QString kFailurePath = QStringLiteral("failurePath");
const QString kCancelPath = QStringLiteral("cancelPath");
const QString kOldPath = QStringLiteral("oldPath");
const QString kNewStorePath = QStringLiteral("newStorePath");
// The folder copied from while a copy runs: with "failurePath" it names both sides of a copy
// that the program did not see end.
const QString kMigrationOldPath = QStringLiteral("migrationOldPath");
const QString kCopying = QStringLiteral("copying");

QString pref(const QString &key) {
    if (PreferencesHelper::prefs() == nullptr)
        return {};
    return PreferencesHelper::getString(key).value_or(QString());
}

QCoro::Task<> setPref(QString key, QString value) {
    if (PreferencesHelper::prefs() == nullptr)
        co_return;
    co_await PreferencesHelper::setString(key, value);
}

// The status entry is read by the copy helper through its own store; both are kept in step, and
// the preference is on disk before the caller goes on.
QCoro::Task<> setStatus(QString value) {
    FolderMoveUtils::setCopyFileStatus(value);
    co_await setPref(kStatus, value);
}

void announceRecords() {
    if (ServiceRegistry::find<StorageMigration>() != nullptr)
        emit StorageMigration::instance().recordsChanged();
}

std::optional<TableHistory> newestRecord() {
    if (!HiveUtils::initialized())
        return std::nullopt;
    try {
        const QList<TableHistory> records = HiveUtils::historyGetList();
        if (!records.isEmpty())
            return records.constFirst();
    } catch (const std::exception &error) {
        qDebug().noquote() << "historyGetList:" << error.what();
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> MigrationRecovery::noteCopyStarts(QString oldPath, QString newPath) {
    co_await setPref(kMigrationOldPath, oldPath);
    co_await setPref(kFailurePath, newPath);
    co_await setPref(kCancelPath, newPath);
    co_await setStatus(kCopying);
}

QCoro::Task<> MigrationRecovery::noteCopyStopped(QString newPath) {
    co_await setPref(kCancelPath, newPath);
    co_await setStatus(QStringLiteral("cancel"));
}

QCoro::Task<> MigrationRecovery::noteCopyFailed(QString newPath) {
    co_await setPref(kFailurePath, newPath);
    co_await setStatus(QStringLiteral("kill"));
}

QCoro::Task<> MigrationRecovery::noteSwitched(QString oldPath, QString newPath) {
    co_await setPref(kOldPath, oldPath);
    co_await setPref(kNewStorePath, newPath);
    co_await setStatus(QStringLiteral("ok"));
}

QCoro::Task<> MigrationRecovery::clearNote() {
    co_await setStatus(QString());
}

QCoro::Task<> MigrationRecovery::copyRemoved(QString path) {
    const QString status = pref(kStatus);
    if ((status == QLatin1String("cancel") && MigrationPaths::samePath(pref(kCancelPath), path)) ||
        (status == QLatin1String("kill") && MigrationPaths::samePath(pref(kFailurePath), path))) {
        const std::optional<TableHistory> record = newestRecord();
        if (record && MigrationPaths::samePath(record->newPath, path))
            co_await updateRecordSize(record->hId, path, 0);
        co_await setStatus(QString());
    }
}

QCoro::Task<> MigrationRecovery::createRecord(QString hId, QString time, QString size, QString oldPath,
                                              QString newPath, bool status, int freeStatus) {
    if (!HiveUtils::initialized())
        co_return;
    try {
        co_await HiveUtils::historyCreate(hId, time, size, oldPath, newPath, status, freeStatus);
    } catch (const std::exception &error) {
        qDebug().noquote() << "historyCreate:" << error.what();
    }
}

QCoro::Task<> MigrationRecovery::updateRecord(QString hId, QString size, int freeStatus) {
    if (!HiveUtils::initialized())
        co_return;
    try {
        co_await HiveUtils::historyUpdate(hId, std::nullopt, std::nullopt, size, std::nullopt, std::nullopt,
                                          freeStatus);
    } catch (const std::exception &error) {
        qDebug().noquote() << "historyUpdate:" << error.what();
    }
}

QCoro::Task<int> MigrationRecovery::deleteResidue(QString path, QString keep) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        co_return 0;
    const QString reason = MigrationPaths::refuseDeletion(path, StorageMigration::configuredPath(), keep);
    if (!reason.isEmpty()) {
        qDebug().noquote() << "deleteFile: refused," << reason;
        co_return 3;
    }
    const int code = co_await NativeTool::deleteFile(path);
    co_return code;
}

QCoro::Task<> MigrationRecovery::updateRecordSize(QString hId, QString path, int freeStatus) {
    const double bytes = co_await NativeTool::getFolderSize(path, QStringLiteral("bytes"));
    co_await updateRecord(hId, MigrationPaths::formatBytes(quint64(bytes)), freeStatus);
    announceRecords();
}

QCoro::Task<> MigrationRecovery::clearStorage() {
    const QString status = pref(kStatus);
    const QString configured = StorageMigration::configuredPath();
    // Without the configuration nothing can be told safe to delete.
    if (configured.isEmpty())
        co_return;
    QString path;
    QString keep;
    if (status == QLatin1String("kill")) {
        path = pref(kFailurePath);
        keep = pref(kMigrationOldPath);
    } else if (status == QLatin1String("cancel")) {
        path = pref(kCancelPath);
        keep = pref(kMigrationOldPath);
    } else if (status == QLatin1String("ok")) {
        path = pref(kOldPath);
        keep = pref(kNewStorePath);
    } else if (status == kCopying) {
        // The program ended while copying. The configuration tells which side is in use: the
        // old folder unless the switch was written just before the end.
        path = pref(kFailurePath);
        keep = pref(kMigrationOldPath);
        if (MigrationPaths::samePath(path, configured))
            std::swap(path, keep);
    } else {
        co_return;
    }
    std::optional<TableHistory> record = newestRecord();
    // Only the record of this very move (both of its folders), never an older one that shares
    // a folder with it: a move ended by a crash has no record of its own.
    bool concerned = record && ((MigrationPaths::samePath(record->newPath, path) &&
                                 MigrationPaths::samePath(record->oldPath, keep)) ||
                                (MigrationPaths::samePath(record->oldPath, path) &&
                                 MigrationPaths::samePath(record->newPath, keep)));
    // A move whose switch was written just before the program ended did succeed, but its record
    // was never written: it is written now, so the history shows the move.
    const bool moved = (status == QLatin1String("ok") || status == kCopying) &&
                       MigrationPaths::samePath(keep, configured) &&
                       !MigrationPaths::samePath(keep, pref(kMigrationOldPath));
    if (moved && !concerned && HiveUtils::initialized()) {
        const double bytes = co_await NativeTool::getFolderSize(keep, QStringLiteral("bytes"));
        const QDateTime now = QDateTime::currentDateTime();
        co_await createRecord(QString::number(now.toMSecsSinceEpoch()), MigrationPaths::recordTime(now),
                              MigrationMeasure::movedSize(bytes / MigrationMeasure::GiB), path, keep, true,
                              1);
        record = newestRecord();
        concerned = record && MigrationPaths::samePath(record->newPath, keep);
        announceRecords();
    }
    if (concerned)
        co_await updateRecordSize(record->hId, path, 2);
    const int freed = co_await deleteResidue(path, keep);
    if (concerned)
        co_await updateRecordSize(record->hId, path, freed);
    co_await setStatus(QString());
}
