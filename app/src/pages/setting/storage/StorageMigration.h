#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DaemonBridge;
class PageBaseLogic;
#include "pages/setting/storage/MigrationMeasure.h"
#include "pages/setting/storage/ProgressDialogWidget.h"

// Moving the node's contributed storage to another folder. The storage pane's "Change" hands
// over to it; it lets the member pick a folder, refuses one that cannot hold the storage, asks
// for confirmation, stops the node, copies with the progress dialog and, when the copy is
// complete and checked, points the configuration to the new folder and restarts the node. Every
// finished attempt leaves a record for the migration history.
//
// How much there is to copy and how far the copy got is MigrationMeasure's; what a move notes
// for the next start, and that start's clean-up after an interrupted move, MigrationRecovery's.
class StorageMigration : public QObject {
    Q_OBJECT
public:
    static StorageMigration &instance();
    ~StorageMigration() override;

    // The "Change" button of the storage pane; `currentPath` is the storage path it shows.
    // `context` is the pane: while it exists the pane is shown.
    QCoro::Task<> onChangePath(QPointer<QObject> context, QString currentPath);

    // The folder picker: the folder the member chose, or "" when cancelled. By default the
    // system's folder dialog, opened without blocking; tests give the folder.
    using FolderPicker = std::function<QCoro::Task<QString>()>;
    static void setFolderPicker(FolderPicker picker);
    // Called at the steps of a move where a crash is most telling: "checked" (the copy is
    // complete and checked, the configuration still names the old folder) and "switched" (the
    // configuration names the new folder, the old one is still there). Tests end the program
    // there; by default nothing is called.
    using StepHook = std::function<void(const QString &step)>;
    static void setStepHook(StepHook hook);
    // The bridge whose configuration holds the storage path (the program's by default).
    static void setBridge(DaemonBridge *bridge);
    static DaemonBridge *bridge();
    // The storage path that bridge's configuration names, or "" without a configuration.
    static QString configuredPath();

    // The picker's folder joined with "halvoStorage" (links resolved), or "" when cancelled or
    // while another picker is open.
    QCoro::Task<QString> selectFolder();
    // The text of the tip that refuses `newPath` as the new storage folder, or "" when it may
    // be used. `currentPath` is the storage path shown.
    QCoro::Task<QString> refusal(QString newPath, QString currentPath);
    static bool isPathWithinBasePath(const QString &path, const QString &basePath);

    // Prepares the move to newPath and opens the progress dialog.
    QCoro::Task<> _onChangePath(QPointer<QObject> context, QString newPath);
    QCoro::Task<> onStartCopy(QString oldPath, QString newPath, QString target, double sizeGB);
    QCoro::Task<> onReMigrateCopy(QString oldPath, QString newPath, double sizeGB);

    // The open progress dialog, or null.
    ProgressDialogWidget *progressDialog() const { return _dialog; }
    // The text of the last tip shown (for the pane and the tests).
    QString lastTip() const { return _lastTip; }
    // CPU time of the last check of a copy against the old folder (the benchmark reads it).
    double lastCheckCpuSeconds() const { return _lastCheckCpu; }

signals:
    // A migration ended and its record was stored, or a record changed.
    void recordsChanged();
    // The configured storage path changed.
    void storagePathChanged();

private:
    friend class ServiceRegistry; // makes the one instance of the run
    StorageMigration();

    QCoro::Task<> runAttempt(QString oldPath, QString newPath, QString target, double sizeGB, bool retry);
    QCoro::Task<> stopThenSelect(QPointer<QObject> context, QString currentPath);
    QCoro::Task<> selectAndMove(QPointer<QObject> context, QString currentPath);
    QCoro::Task<bool> _onOver(QString oldPath, QString newPath);
    QCoro::Task<> _onOverError(int kind, QString oldPath, QString newPath, QString hId, QString time);
    void onStatus(int status, QString oldPath, QString newPath);
    QCoro::Task<> restoreOldPath(QString oldPath, QString deletePath);
    QCoro::Task<> restartNode();
    void showTip(const QString &text);
    void setConfiguredPath(const QString &path);

    QPointer<QObject> _context;
    QPointer<ProgressDialogWidget> _dialog;
    PageBaseLogic *_base = nullptr;
    bool _pickerOpen = false;
    bool _copying = false;
    QString _lastTip;
    // The old folder's figures from its one walk, and whether the node was stopped then.
    MigrationMeasure _measure;
    double _lastCheckCpu = 0;
};
