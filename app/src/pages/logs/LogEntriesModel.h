#pragma once

#include "logs/LogEntries.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

// The entries of the chosen log file for a list view, newest first, as far as a filter lets
// them through. Holds the file's entries (LogEntries) and the indices of the shown ones; a row's
// texts are decoded when the view asks for it, so a file of millions of lines costs the view only
// its visible rows. Texts are cut to kMaxChars characters: a line of megabytes shows its start.
class LogEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by StatePageLogs")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { LevelRole = Qt::UserRole + 1, TsRole, MsgRole, RawRole, KindRole };
    // KindRole: the colour of the entry's first line.
    enum Kind { Info, Warning, Error, Raw };
    Q_ENUM(Kind)

    static constexpr qsizetype kMaxChars = 2000;

    explicit LogEntriesModel(QObject *parent = nullptr);

    // Shows `rows` of `entries` (all of them when `rows` is null).
    void setEntries(LogEntries entries, std::shared_ptr<const std::vector<qsizetype>> rows);
    void clear();

    int count() const { return rowCount(); }
    // The index in the file's entries of row `row`.
    qsizetype entryIndex(int row) const { return _rows ? (*_rows)[size_t(row)] : row; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    LogEntries _entries;
    std::shared_ptr<const std::vector<qsizetype>> _rows;
};
