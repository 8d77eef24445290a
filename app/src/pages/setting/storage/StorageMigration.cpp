/*
 * Moves the node's storage folder to a folder the user picks. onChangePath first stops a running
 * node if the user agrees, then asks for a folder and refuses unsuitable ones. _onChangePath
 * measures the old folder, creates the target and opens a ProgressDialogWidget whose callbacks
 * launch runAttempt. runAttempt stops the node, copies, checks the copy against the old folder's
 * totals, and switches the configuration through _onOver. It records success or failure with
 * MigrationRecovery and tells the dialog through copyEnded; the dialog's reports come back to
 * onStatus, which restarts the node, restores the old path or deletes the dialog.
 */
#include "pages/setting/storage/StorageMigration.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "kit/BaseViewTool.h"
#include "kit/DialogActionRunHelper.h"
#include "kit/DialogTipHelper.h"
#include "kit/FileDialogPick.h"
#include "kit/Indicators.h"
#include "kit/KitClock.h"
#include "pages/setting/storage/MigrationMeasure.h"
#include "pages/setting/storage/MigrationPaths.h"
#include "pages/setting/storage/MigrationRecovery.h"
#include "pages/setting/storage/PageSettingStorageLogic.h"
#include "pages/setting/storage/ProgressDialogWidget.h"
#include "platform/FolderMoveUtils.h"
#include "platform/NativeTool.h"
#include "services/PageBaseLogic.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <exception>

namespace {

// Leftovers of a failed copy below 5 GiB (5 × 1073741824 bytes) are deleted at once in
// _onOverError; larger ones are only recorded.
constexpr quint64 kDeleteAtOnceBelow = 5ull * 1073741824ull;

// A function-local static: set* replaces it for all later calls, and an empty picker means the
// system folder dialog.
StorageMigration::FolderPicker &picker() {
    static StorageMigration::FolderPicker fn;
    return fn;
}

StorageMigration::StepHook &stepHook() {
    static StorageMigration::StepHook fn;
    return fn;
}

// Reports named milestones ("checked", "switched") to the hook, when one is set.
void reachStep(const QString &step) {
    if (stepHook())
        stepHook()(step);
}

// Held as a QPointer, so a deleted override reads as null and bridge() falls back to BridgeMgr.
QPointer<DaemonBridge> &bridgeOverride() {
    static QPointer<DaemonBridge> bridge;
    return bridge;
}

QCoro::Task<QString> systemPicker() {
    return FileDialogPick::pick(QFileDialog::Directory, QString(), QFileDialog::ShowDirsOnly);
}

} // namespace

StorageMigration &StorageMigration::instance() {
    return ServiceRegistry::instance<StorageMigration>();
}

StorageMigration::StorageMigration() : _base(new PageBaseLogic(this)) {}

StorageMigration::~StorageMigration() {
    delete _dialog;
}

void StorageMigration::setFolderPicker(FolderPicker fn) {
    picker() = std::move(fn);
}

void StorageMigration::setStepHook(StepHook hook) {
    stepHook() = std::move(hook);
}

void StorageMigration::setBridge(DaemonBridge *bridge) {
    bridgeOverride() = bridge;
}

DaemonBridge *StorageMigration::bridge() {
    if (bridgeOverride())
        return bridgeOverride();
    return &BridgeMgr::dBridge();
}

// Empty without a bridge or a loaded configuration; _onChangePath then has nothing to move.
QString StorageMigration::configuredPath() {
    DaemonBridge *node = bridge();
    if (node == nullptr || !node->hasCfgs())
        return {};
    QString path = node->cfgs().storagePath();
    // Each doubled backslash becomes one, e.g. D:\\node becomes D:\node.
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return path;
}

bool StorageMigration::isPathWithinBasePath(const QString &path, const QString &basePath) {
    return MigrationPaths::isPathWithinBasePath(path, basePath);
}

void StorageMigration::showTip(const QString &text) {
    // Keeps the last refusal's text.
    _lastTip = text;
    DialogTipHelper::instance()->show(
        {{QStringLiteral("error"), tr("exceptionPrompt")}, {QStringLiteral("msg"), text}},
        DialogTipHelper::Warning);
}

QCoro::Task<> StorageMigration::onChangePath(QPointer<QObject> context, QString currentPath) {
    // Ignored while a dialog exists or a copy runs.
    if (_dialog || _copying)
        co_return;
    _context = context;
    DaemonBridge *node = bridge();
    // A running or online node must stop before the folder is picked; a declined question ends
    // here with no picker.
    if (node != nullptr && (node->nodeState().running() || node->nodeState().online())) {
        const DialogAnswer answer =
            co_await DialogActionRunHelper::instance()->ask(this, tr("stoppingNodeFirst"), false);
        if (answer.confirmed())
            co_await stopThenSelect(context, currentPath);
        co_return;
    }
    co_await selectAndMove(context, currentPath);
}

QCoro::Task<> StorageMigration::stopThenSelect(QPointer<QObject> context, QString currentPath) {
    QPointer<StorageMigration> self(this);
    // The storage pane's own stop: a node that still runs is shown with its error, and the
    // folder is not asked for.
    const bool stopped = co_await PageSettingStorageLogic::nodeAction(bridge(), false);
    // Each await can outlive this object, hence the checks after it.
    if (!self || !stopped)
        co_return;
    co_await KitClock::sleep(500);
    if (!self)
        co_return;
    co_await selectAndMove(context, currentPath);
}

QCoro::Task<> StorageMigration::selectAndMove(QPointer<QObject> context, QString currentPath) {
    const QString newPath = co_await selectFolder();
    // Empty means the pick was cancelled or failed.
    if (newPath.isEmpty())
        co_return;
    const QString tip = co_await refusal(newPath, currentPath);
    if (!tip.isEmpty()) {
        showTip(tip);
        co_return;
    }
    co_await _onChangePath(context, newPath);
}

QCoro::Task<QString> StorageMigration::selectFolder() {
    // While a picker is already open, a second call returns empty, so only one picker shows.
    if (_pickerOpen)
        co_return QString();
    _pickerOpen = true;
    QString chosen;
    try {
        chosen = picker() ? co_await picker()() : co_await systemPicker();
    } catch (const std::exception &error) {
        // A failing picker counts as a cancel, and _pickerOpen is still cleared below.
        qDebug().noquote() << "selectFolder:" << error.what();
    }
    _pickerOpen = false;
    if (chosen.isEmpty())
        co_return QString();
    // The pick is resolved to its real path and the storage folder name is appended, so the move
    // always targets a new subfolder of the pick.
    const QString real = co_await FolderMoveUtils::_getRealPath(chosen);
    co_return QDir::toNativeSeparators(QDir(real).filePath(MigrationPaths::storageFolderName));
}

QCoro::Task<QString> StorageMigration::refusal(QString newPath, QString currentPath) {
    // The shown path and its real form (a link to the storage is the storage).
    const QString realCurrent = co_await FolderMoveUtils::_getRealPath(currentPath);
    // Checks run in order: same folder, inside the current one, already present, unwritable
    // parent, then less than 2 GB free.
    if (MigrationPaths::samePath(newPath, currentPath) || MigrationPaths::samePath(newPath, realCurrent))
        co_return tr("selectOtherPath2");
    if (isPathWithinBasePath(newPath, currentPath) || isPathWithinBasePath(newPath, realCurrent))
        co_return tr("selectOtherPath");
    const QFileInfo target(newPath);
    // isSymLink is checked as well because exists() follows links and reports false for a dangling
    // one.
    if (target.exists() || target.isSymLink())
        co_return tr("filenotselect");
    const QFileInfo parent(target.absolutePath());
    if (!parent.isDir() || !parent.isWritable())
        co_return tr("storagePathNotWritable");
    const double available = co_await NativeTool::getMaxEnabledDiskSize(newPath);
    if (available < 2)
        co_return tr("storageNum") + QStringLiteral("2GB");
    co_return QString();
}

QCoro::Task<> StorageMigration::_onChangePath(QPointer<QObject> context, QString newPath) {
    QPointer<StorageMigration> self(this);
    const QString oldPath = configuredPath();
    // Nothing to do without a configured path, or when the new path names the old folder.
    if (oldPath.isEmpty() || MigrationPaths::samePath(oldPath, newPath))
        co_return;
    // The configuration keeps the old folder until the copy is complete and checked.
    Indicators *indicators = Indicators::instance();
    indicators->showWaiting(QString());
    const QString target = newPath;
    // mkpath's result is acted on only after the waiting indicator closes, so the indicator never
    // stays up.
    const bool created = QDir().mkpath(target);
    const QMap<QString, double> space = co_await NativeTool::getDiskSpace(target);
    const double available = space.value(QStringLiteral("Available"), 0.0);
    DaemonBridge *node = bridge();
    // Taken before the walk; keep records it so holdsFor can later tell whether the figures came
    // from a stopped node.
    const bool nodeStopped = node == nullptr || !(node->nodeState().running() || node->nodeState().online());
    const MigrationMeasure::SourceWalk source = co_await MigrationMeasure::walkSource(oldPath);
    // In GiB: 3221225472 bytes give 3.00.
    const double sizeGB = double(source.totals.bytes) / MigrationMeasure::GiB;
    indicators->closesWaiting();
    if (!self)
        co_return;
    if (!created) {
        showTip(tr("storagePathNotWritable"));
        co_return;
    }
    // Refused when the free space is below the old folder's size.
    if (available < sizeGB) {
        showTip(tr("storageNum") + QString::number(sizeGB, 'f', 2) + QStringLiteral("GB"));
        QDir().rmdir(target); // only when still empty
        co_return;
    }
    _context = context;
    _measure.keep(oldPath, source, nodeStopped);
    ProgressDialogWidget::Callbacks callbacks;
    // The callbacks capture the paths by value and a QPointer, so they do nothing once this object
    // is gone.
    callbacks.onStatus = [self, oldPath, newPath](int status) {
        if (self)
            self->onStatus(status, oldPath, newPath);
    };
    callbacks.onStart = [self, oldPath, newPath, target, sizeGB] {
        if (self)
            detach(self->onStartCopy(oldPath, newPath, target, sizeGB), self, QStringLiteral("onStartCopy"));
    };
    // A retry copies into newPath, which equals target here since target was set from it.
    callbacks.onRetry = [self, oldPath, newPath, sizeGB] {
        if (self)
            detach(self->onReMigrateCopy(oldPath, newPath, sizeGB), self, QStringLiteral("onReMigrateCopy"));
    };
    // Any earlier dialog is replaced.
    delete _dialog;
    // The kept totals and subtrees spare the dialog its own walk of the old folder and let its
    // target walks skip completed folders.
    _dialog = new ProgressDialogWidget(oldPath, target, sizeGB, std::move(callbacks), _measure.totals(), this,
                                       _measure.subtrees());
    _dialog->open();
}

QCoro::Task<> StorageMigration::onStartCopy(QString oldPath, QString newPath, QString target, double sizeGB) {
    co_await runAttempt(oldPath, newPath, target, sizeGB, false);
}

QCoro::Task<> StorageMigration::onReMigrateCopy(QString oldPath, QString newPath, double sizeGB) {
    co_await runAttempt(oldPath, newPath, newPath, sizeGB, true);
}

QCoro::Task<> StorageMigration::runAttempt(QString oldPath, QString newPath, QString target, double sizeGB,
                                           bool retry) {
    Q_UNUSED(retry);
    QPointer<StorageMigration> self(this);
    // One attempt at a time; every ending below clears _copying again.
    if (_copying)
        co_return;
    _copying = true;

    // The node must not use the folder while it is copied.
    QPointer<DaemonBridge> node(bridge());
    if (node && (node->nodeState().running() || node->nodeState().online())) {
        // After the actions already under way, through the node's one path.
        const NodeOutcome stopped = co_await NodeLife::instance().stop(NodeActor::Queued);
        if (!stopped.why.isEmpty())
            qDebug().noquote() << "stopDaemon:" << stopped.why;
    }
    if (!self)
        co_return;
    // A node still running fails the attempt with a tip, and the dialog turns to Failed so the
    // user may retry.
    if (node && node->nodeState().running()) {
        _copying = false;
        showTip(tr("stoppingNodeFirst"));
        if (_dialog)
            _dialog->copyEnded(ProgressDialogWidget::Failed);
        co_return;
    }

    const bool hasSource = QFileInfo(oldPath).isDir();
    // The figures of the walk made when the dialog opened hold while the node stays stopped;
    // the old folder is walked again only when they were taken from a running node.
    if (hasSource && !_measure.holdsFor(oldPath)) {
        const MigrationMeasure::SourceWalk source = co_await MigrationMeasure::walkSource(oldPath);
        if (!self)
            co_return;
        _measure.keep(oldPath, source, true);
    }
    const std::optional<FolderWalk::Totals> sourceTotals = _measure.totals();

    // On disk before the copy starts, so that a crash at any later moment is cleaned up: until
    // the configuration points at the new folder the entry stays "copying", and the next start
    // deletes whichever side the configuration does not name.
    co_await MigrationRecovery::noteCopyStarts(oldPath, newPath);

    QString result = QStringLiteral("ok");
    if (hasSource) {
        result = co_await FolderMoveUtils::copyFolder(oldPath, target);
        // A copy reported ok is not accepted unchecked: without totals it counts as failed
        // ("kill").
        if (result == QLatin1String("ok") && !sourceTotals) {
            qDebug().noquote() << "copy unchecked: the old folder could not be measured";
            result = QStringLiteral("kill");
        } else if (result == QLatin1String("ok")) {
            const MigrationMeasure::CopyCheck check =
                co_await MigrationMeasure::checkCopy(*sourceTotals, target);
            if (self)
                _lastCheckCpu = check.cpuSeconds;
            // The target must match the old folder's totals, or the attempt fails.
            if (!check.same) {
                qDebug().noquote() << "copy incomplete:" << check.detail;
                result = QStringLiteral("kill");
            }
        } else if (result != QLatin1String("kill") && result != QLatin1String("cancel")) {
            // The copy command could not be run at all: the attempt failed.
            qDebug().noquote() << "copyFile:" << result;
            // Any result other than "ok", "kill" or "cancel" becomes "kill", so only those three
            // remain below.
            result = QStringLiteral("kill");
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Epoch milliseconds serve as the record's id, reused by updateRecord in _onOverError.
    const QString hId = QString::number(now.toMSecsSinceEpoch());
    const QString time = MigrationPaths::recordTime(now);

    if (result == QLatin1String("ok")) {
        reachStep(QStringLiteral("checked"));
        // A switch that does not happen turns the attempt into a failure below.
        const bool switched = co_await _onOver(oldPath, newPath);
        if (switched) {
            co_await MigrationRecovery::createRecord(hId, time, MigrationMeasure::movedSize(sizeGB), oldPath,
                                                     newPath, true, 1);
            if (self) {
                emit recordsChanged();
                _copying = false;
                if (_dialog)
                    _dialog->copyEnded(ProgressDialogWidget::Copied);
            }
            // The old folder goes in the background once the record exists.
            detach(MigrationRecovery::clearStorage(), nullptr, QStringLiteral("clearStorage"));
            co_return;
        }
        result = QStringLiteral("kill");
    }
    if (result == QLatin1String("cancel")) {
        co_await MigrationRecovery::noteCopyStopped(newPath);
        // Kind 2 never meets the immediate-delete test in _onOverError, so a stopped copy is only
        // recorded.
        co_await _onOverError(2, oldPath, newPath, hId, time);
        if (self) {
            _copying = false;
            if (_dialog)
                _dialog->copyEnded(ProgressDialogWidget::Stopped);
        }
        co_return;
    }
    // Reached for "kill" and for a failed switch.
    co_await MigrationRecovery::noteCopyFailed(newPath);
    co_await _onOverError(1, oldPath, newPath, hId, time);
    if (self) {
        _copying = false;
        if (_dialog)
            _dialog->copyEnded(ProgressDialogWidget::Failed);
    }
}

QCoro::Task<bool> StorageMigration::_onOver(QString oldPath, QString newPath) {
    QPointer<StorageMigration> self(this);
    QPointer<DaemonBridge> node(bridge());
    // With no bridge or configuration nothing is switched and no message is shown.
    if (!node || !node->hasCfgs())
        co_return false;
    // Set in memory first, then written and reloaded; restored below if the switch is not
    // confirmed.
    node->cfgs().setStoragePath(newPath);
    int code = -1;
    QString failure;
    try {
        code = (co_await node->writeDaemonCfgs()).ok() ? 0 : -1;
        if (node)
            co_await node->loadDaemonConfig();
    } catch (const std::exception &error) {
        qDebug().noquote() << "writeDaemonCfgs:" << error.what();
        failure = QString::fromUtf8(error.what());
        if (failure.isEmpty())
            failure = QStringLiteral("error");
        code = -1;
    }
    const bool switched =
        code == 0 && node && node->hasCfgs() && MigrationPaths::samePath(node->cfgs().storagePath(), newPath);
    if (!switched) {
        if (node && node->hasCfgs())
            node->cfgs().setStoragePath(oldPath);
        // As any settings pane tells a failed write: the error's text, or the engine's code.
        Indicators::instance()->showMessage(
            tr("saveFailed"),
            failure.isEmpty() ? QStringLiteral("exit code ") + QString::number(code) : failure);
        co_return false;
    }
    reachStep(QStringLiteral("switched"));
    // Written only after the configuration names the new folder, matching the crash rule noted in
    // runAttempt.
    co_await MigrationRecovery::noteSwitched(oldPath, newPath);
    if (self)
        emit storagePathChanged();
    co_return true;
}

QCoro::Task<> StorageMigration::_onOverError(int kind, QString oldPath, QString newPath, QString hId,
                                             QString time) {
    QPointer<StorageMigration> self(this);
    const double bytes = co_await NativeTool::getFolderSize(newPath, QStringLiteral("bytes"));
    QString size = MigrationPaths::formatBytes(quint64(bytes));
    // Example: a 3 GiB leftover of a failed copy is deleted now; a 7 GiB one, or any stopped copy,
    // is only recorded.
    if (quint64(bytes) < kDeleteAtOnceBelow && kind == 1) {
        co_await MigrationRecovery::createRecord(hId, time, size, oldPath, newPath, false, 2);
        if (self)
            emit recordsChanged();
        // The record is then updated with the size still left and deleteResidue's result; a result
        // of 0 also clears the recovery note.
        const int freed = co_await MigrationRecovery::deleteResidue(newPath, oldPath);
        const double left = co_await NativeTool::getFolderSize(newPath, QStringLiteral("bytes"));
        co_await MigrationRecovery::updateRecord(hId, MigrationPaths::formatBytes(quint64(left)), freed);
        if (freed == 0)
            co_await MigrationRecovery::clearNote();
        if (self)
            emit recordsChanged();
        co_return;
    }
    co_await MigrationRecovery::createRecord(hId, time, size, oldPath, newPath, false, 1);
    if (self)
        emit recordsChanged();
}

void StorageMigration::onStatus(int status, QString oldPath, QString newPath) {
    switch (status) {
    // The copy has ended; the dialog is deleted only when its view has already closed, as after a
    // confirmed stop, and otherwise stays for the user's next press.
    case ProgressDialogWidget::Copied:
    case ProgressDialogWidget::Failed:
    case ProgressDialogWidget::Stopped:
        // A copy the member stopped ends after its dialog closed: the next "Change" starts anew.
        if (_dialog && _dialog->dialogId() == 0)
            _dialog->deleteLater();
        return;
    // Sent after a success when the user presses "done".
    case ProgressDialogWidget::Restart:
        detach(restartNode(), this, QStringLiteral("restart"));
        return;
    // Sent when the user cancels outside a copy: the old path returns and the new folder is
    // deleted.
    case ProgressDialogWidget::Closed:
        detach(restoreOldPath(oldPath, newPath), this, QStringLiteral("restoreOldPath"));
        return;
    default:
        // Any other status restores the old path and deletes nothing.
        detach(restoreOldPath(oldPath, QString()), this, QStringLiteral("restoreOldPath"));
    }
}

QCoro::Task<> StorageMigration::restoreOldPath(QString oldPath, QString deletePath) {
    QPointer<StorageMigration> self(this);
    DaemonBridge *node = bridge();
    // Changed in memory only, and only when it differs from the old path.
    if (node != nullptr && node->hasCfgs() && !MigrationPaths::samePath(node->cfgs().storagePath(), oldPath))
        node->cfgs().setStoragePath(oldPath);
    if (!deletePath.isEmpty() && QFileInfo::exists(deletePath)) {
        co_await MigrationRecovery::deleteResidue(deletePath, oldPath);
        // A stopped or failed copy of this folder is gone now: nothing left for the next start.
        co_await MigrationRecovery::copyRemoved(deletePath);
    }
    if (self) {
        if (_dialog)
            _dialog->deleteLater();
        emit storagePathChanged();
    }
}

QCoro::Task<> StorageMigration::restartNode() {
    QPointer<StorageMigration> self(this);
    QPointer<DaemonBridge> node(bridge());
    if (!node)
        co_return;
    // The node comes back on its new folder, after any action already under way.
    const NodeOutcome outcome = co_await _base->applyAndRestart(_context, NodeActor::Queued, {});
    if (outcome.reached()) {
        BaseViewTool::instance()->showTipDialog(
            {{QStringLiteral("title"), tr("restartingOk")},
             {QStringLiteral("content"), tr("selectStoragePath") + tr("dataMigration")}});
        if (self)
            emit self->storagePathChanged();
    }
    // The dialog goes whether or not the restart was reached.
    if (self && _dialog)
        _dialog->deleteLater();
}
