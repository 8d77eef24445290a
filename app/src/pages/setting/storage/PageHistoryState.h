#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The migration history as the history page shows it: the records (newest first, as the storage
// pane's historyList), the deletion started from this page, and the rows made from both.
class PageHistoryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The history page's logic makes its state.")
    // Maps of TableHistory's fields.
    Q_PROPERTY(QVariantList records READ records NOTIFY recordsChanged)
    // 0 none yet, 2 running, 1 done, 3 failed.
    Q_PROPERTY(int deleteState READ deleteState NOTIFY deleteStateChanged)
    Q_PROPERTY(int deletingIndex READ deletingIndex NOTIFY deletingIndexChanged)
    // What each row shows: "time", "oldPath", "newPath", "statusText", "sizeText", "label",
    // "linkText" ("" when there is nothing to delete) and "spinning".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    explicit PageHistoryState(QObject *parent = nullptr) : QObject(parent) {}

    QVariantList records() const { return _records; }
    int deleteState() const { return _deleteState; }
    int deletingIndex() const { return _deletingIndex; }
    QVariantList rows() const { return _rows; }

    void setRecords(const QVariantList &value);
    void setDeleteState(int value);
    void setDeletingIndex(int value);
    void setRows(const QVariantList &value);

signals:
    void recordsChanged();
    void deleteStateChanged();
    void deletingIndexChanged();
    void rowsChanged();

private:
    QVariantList _records;
    int _deleteState = 0;
    int _deletingIndex = 0;
    QVariantList _rows;
};
