/*
 * Keeps path-history records both in a BoxStore and in an in-memory hash, all held in static
 * members. initHive opens the store in the ".db" folder under the documents folder, registers the
 * general box and decodes the history box into the hash. The statics are set only once every step
 * has succeeded. Writes go through _put, which updates the hash first and then awaits the store's
 * write; historyGetList reads only the hash. Apart from initHive and close, the calls throw while
 * the store is not initialised.
 */
#include "store/HiveUtils.h"

#include "core/AppFolders.h"
#include "store/TableHistoryAdapter.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QDir>

#include <algorithm>
#include <stdexcept>

bool HiveUtils::_initialized = false;
std::unique_ptr<BoxStore> HiveUtils::_store;
QHash<QString, TableHistory> HiveUtils::_tableHistoryBox;

void HiveUtils::initHive() {
    // Repeated calls do nothing until close resets the flag.
    if (_initialized)
        return;
    try {
        const QString folder = QDir(AppFolders::initAppDocDir()).filePath(QStringLiteral(".db"));
        auto store = std::make_unique<BoxStore>(folder);
        store->open();
        // The general box is only registered here; its values are not kept.
        store->openBox(generalBoxName);
        const QHash<QString, QByteArray> rows = store->openBox(historyBoxName);
        QHash<QString, TableHistory> records;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            std::optional<TableHistory> record = TableHistoryAdapter::read(it.value());
            if (!record) {
                // One damaged record must not hide the others.
                qWarning().noquote() << "path_history: skipping the record" << it.key()
                                     << "that does not decode";
                continue;
            }
            records.insert(it.key(), *record);
        }
        // Assigned only after every step succeeded. A throw above destroys the local store and
        // leaves the statics and the flag untouched.
        _store = std::move(store);
        _tableHistoryBox = std::move(records);
        _initialized = true;
    } catch (const std::exception &error) {
        // Logged, then rethrown to the caller.
        qDebug().noquote() << "error:" << error.what();
        throw;
    }
}

void HiveUtils::close() {
    // Destroying the store closes its database on the store's own thread.
    _store.reset();
    _tableHistoryBox.clear();
    _initialized = false;
}

QCoro::Task<> HiveUtils::_put(TableHistory record) {
    if (!_initialized)
        throw std::runtime_error("the history store is not open");
    // Readers see the record at once; the task ends when it is on disk.
    _tableHistoryBox.insert(record.hId, record);
    QFuture<QString> write = _store->put(historyBoxName, record.hId, TableHistoryAdapter::write(record));
    // Suspends until the write's future finishes; a non-empty text means the write failed.
    const QString error = co_await write;
    if (!error.isEmpty())
        throw std::runtime_error(
            QStringLiteral("cannot store history record %1: %2").arg(record.hId, error).toStdString());
}

QCoro::Task<> HiveUtils::historyCreate(QString hId, QString time, QString size, QString oldPath,
                                       QString newPath, bool status, int freeStatus) {
    TableHistory record;
    record.hId = hId;
    record.time = time;
    record.size = size;
    record.oldPath = oldPath;
    record.newPath = newPath;
    record.status = status;
    record.freeStatus = freeStatus;
    // An existing record with the same hId is replaced, both in the hash and in the store.
    co_await _put(std::move(record));
}

QCoro::Task<> HiveUtils::historyUpdate(QString hId, std::optional<QString> newPath,
                                       std::optional<QString> oldPath, QString size,
                                       std::optional<bool> status, std::optional<QString> time,
                                       std::optional<int> freeStatus) {
    if (!_initialized)
        throw std::runtime_error("the history store is not open");
    const auto it = _tableHistoryBox.constFind(hId);
    // An unknown hId ends the update without writing anything.
    if (it == _tableHistoryBox.cend())
        co_return;
    const TableHistory stored = it.value();
    TableHistory record;
    record.hId = hId;
    // The size is always taken from the argument, while an empty optional keeps the stored field.
    // For example, (id, nullopt, nullopt, "5 MB", true, nullopt, nullopt) keeps the paths, time
    // and freeStatus, sets status to true and size to "5 MB".
    record.size = size;
    record.time = time.value_or(stored.time);
    record.oldPath = oldPath.value_or(stored.oldPath);
    record.newPath = newPath.value_or(stored.newPath);
    record.status = status.value_or(stored.status);
    record.freeStatus = freeStatus.value_or(stored.freeStatus);
    co_await _put(std::move(record));
}

QList<TableHistory> HiveUtils::historyGetList() {
    if (!_initialized)
        throw std::runtime_error("the history store is not open");
    QList<std::pair<QDateTime, TableHistory>> dated;
    dated.reserve(_tableHistoryBox.size());
    for (const TableHistory &record : _tableHistoryBox) {
        // "yyyy-MM-dd HH:mm:ss" is tried first, then ISO with milliseconds. A time that fits
        // neither throws and fails the whole list.
        QDateTime when = QDateTime::fromString(record.time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            when = QDateTime::fromString(record.time, Qt::ISODateWithMs);
        if (!when.isValid())
            throw std::runtime_error(QStringLiteral("history record %1: invalid time \"%2\"")
                                         .arg(record.hId, record.time)
                                         .toStdString());
        dated.append({when, record});
    }
    // Newest first; records with equal times keep the order in which they were collected.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<TableHistory> list;
    list.reserve(dated.size());
    for (auto &entry : dated)
        list.append(std::move(entry.second));
    return list;
}
