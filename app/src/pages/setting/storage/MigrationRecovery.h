#pragma once

#include <QCoroTask>
#include <QString>

// What a storage move leaves for the next start, and that start's clean-up.
//
// What survives a crash: before the copy starts, the preferences note the copy as running
// ("copyFileStatus" "copying") with both folders ("failurePath", "migrationOldPath"). The
// configuration is switched only after the copy is checked, and the old folder is deleted only
// after that. The clean-up at the next start reads those entries and deletes the side that the
// configuration does not point to. A stopped copy is noted "cancel" ("cancelPath"), a failed one
// "kill" ("failurePath"), a switched one "ok" ("oldPath", "newStorePath"); every finished
// attempt also has a record in the migration history, whose freed state the clean-up updates.
class MigrationRecovery {
public:
    // At the start of the program (and in the background after a move): removes what an
    // earlier migration left behind.
    static QCoro::Task<> clearStorage();

    // The notes of a move, each on disk before the caller goes on.
    static QCoro::Task<> noteCopyStarts(QString oldPath, QString newPath);
    static QCoro::Task<> noteCopyStopped(QString newPath);
    static QCoro::Task<> noteCopyFailed(QString newPath);
    static QCoro::Task<> noteSwitched(QString oldPath, QString newPath);
    // Nothing left for the next start.
    static QCoro::Task<> clearNote();
    // The stopped or failed copy `path` was deleted: its note goes and its record shows it freed.
    static QCoro::Task<> copyRemoved(QString path);

    // Deletes `path`, the residue of a migration whose other side is `keep`, unless it must not
    // be deleted (MigrationPaths::refuseDeletion). 0 when gone (or not there), 3 when refused,
    // the delete command's code otherwise.
    static QCoro::Task<int> deleteResidue(QString path, QString keep);

    // The migration history; a store that is not open, or fails, only logs.
    static QCoro::Task<> createRecord(QString hId, QString time, QString size, QString oldPath,
                                      QString newPath, bool status, int freeStatus);
    static QCoro::Task<> updateRecord(QString hId, QString size, int freeStatus);
    // The record's size becomes what is left at `path`, with its freed state.
    static QCoro::Task<> updateRecordSize(QString hId, QString path, int freeStatus);
};
