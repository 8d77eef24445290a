#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

// Moving the node's contributed storage to another folder. The storage pane's "Change" hands
// over to it; it lets the member pick a folder, refuses one that cannot hold the storage, asks
// for confirmation, stops the node, copies with the progress dialog and, when the copy is
// complete and checked, points the configuration to the new folder and restarts the node. Every
// finished attempt leaves a record for the migration history.
class StorageMigration : public QObject {
    Q_OBJECT
public:
    static StorageMigration &instance();

    // The "Change" button of the storage pane; `currentPath` is the storage path it shows.
    // `context` is the pane: while it exists the pane is shown.
    QCoro::Task<> onChangePath(QPointer<QObject> context, QString currentPath);
    // At the start of the program: removes what an earlier migration left behind.
    static QCoro::Task<> clearStorage();

signals:
    // A migration ended and its record was stored, or a record changed.
    void recordsChanged();
    // The configured storage path changed.
    void storagePathChanged();

private:
    friend class ServiceRegistry; // makes the one instance of the run
    StorageMigration() = default;
};
