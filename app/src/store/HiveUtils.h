#pragma once

#include "store/BoxStore.h"
#include "store/TableHistory.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The migration history: TableHistory records in the box "path_history" of the box store in
// the app data directory's ".db" folder, keyed by their hId (the box "halvo_db" is opened
// beside it). Reads come from memory; each write completes once it is on disk.
class HiveUtils {
public:
    // Opens the store and both boxes; does nothing once opened. On failure prints "error:"
    // with the reason and throws std::runtime_error; history operations then fail.
    static void initHive();
    static bool initialized() { return _initialized; }

    static QCoro::Task<> historyCreate(QString hId, QString time, QString size, QString oldPath,
                                       QString newPath, bool status, int freeStatus = 1);
    // Rewrites the record hId with `size`; every other argument left empty keeps the stored
    // value. An unknown hId changes nothing.
    static QCoro::Task<> historyUpdate(QString hId, std::optional<QString> newPath,
                                       std::optional<QString> oldPath, QString size,
                                       std::optional<bool> status, std::optional<QString> time,
                                       std::optional<int> freeStatus);
    // All records, latest time first. Throws std::runtime_error when the store is not open or a
    // record's time cannot be read.
    static QList<TableHistory> historyGetList();

    // The opened "path_history" box (its records by hId).
    static const QHash<QString, TableHistory> &tableHistoryBox() { return _tableHistoryBox; }
    // Closes the store so that initHive opens it afresh (tests).
    static void close();

    static inline const QString historyBoxName = QStringLiteral("path_history");
    static inline const QString generalBoxName = QStringLiteral("halvo_db");

private:
    static QCoro::Task<> _put(TableHistory record);

    static bool _initialized;
    static std::unique_ptr<BoxStore> _store;
    static QHash<QString, TableHistory> _tableHistoryBox;
};
