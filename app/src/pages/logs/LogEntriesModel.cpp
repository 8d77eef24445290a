/*
 * Exposes a LogEntries snapshot to QML as list rows, optionally through a shared index vector that
 * picks and orders the shown entries. data decodes a row's column text only when asked, mapping
 * the row through entryIndex.
 */
#include "pages/logs/LogEntriesModel.h"

#include "logs/LogEntryFilter.h"

namespace {
constexpr qsizetype kMaxShortChars = 64; // level and time
} // namespace

LogEntriesModel::LogEntriesModel(QObject *parent) : QAbstractListModel(parent) {}

// countChanged fires only when the row count differs, so swapping in a filter result of the same
// size emits none.
void LogEntriesModel::setEntries(LogEntries entries, std::shared_ptr<const std::vector<qsizetype>> rows) {
    const int before = rowCount();
    beginResetModel();
    _entries = std::move(entries);
    _rows = std::move(rows);
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

void LogEntriesModel::clear() {
    setEntries(LogEntries(), nullptr);
}

int LogEntriesModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    return int(_rows ? qsizetype(_rows->size()) : _entries.size());
}

QVariant LogEntriesModel::data(const QModelIndex &index, int role) const {
    // Guards stray indices from the view before entryIndex reads the row vector unchecked.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const qsizetype i = entryIndex(index.row());
    switch (role) {
    case LevelRole:
        return _entries.text(i, 0, kMaxShortChars);
    case TsRole:
        return _entries.text(i, 1, kMaxShortChars);
    case Qt::DisplayRole:
    case MsgRole:
        return _entries.text(i, 2, kMaxChars);
    case RawRole:
        return _entries.isRaw(i);
    case KindRole:
        // A raw line gets Raw whatever its level; levels other than warning and error map to Info.
        if (_entries.isRaw(i))
            return Raw;
        switch (LogEntryFilter::kindOf(_entries.level(i))) {
        case LogLevelKind::Warning:
            return Warning;
        case LogLevelKind::Error:
            return Error;
        default:
            return Info;
        }
    default:
        return {};
    }
}

QHash<int, QByteArray> LogEntriesModel::roleNames() const {
    return {{LevelRole, "level"}, {TsRole, "ts"}, {MsgRole, "msg"}, {RawRole, "raw"}, {KindRole, "kind"}};
}
