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
#include "pages/setting/storage/MigrationPaths.h"
#include "pages/setting/storage/PageSettingStorageLogic.h"
#include "pages/setting/storage/ProgressDialogWidget.h"
#include "platform/FolderMoveUtils.h"
#include "platform/FolderWalk.h"
#include "platform/NativeTool.h"
#include "platform/ThreadCpu.h"
#include "services/PageBaseLogic.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QtConcurrent>

#include <exception>

namespace {

constexpr double kGiB = 1073741824.0;
constexpr quint64 kDeleteAtOnceBelow = 5ull * 1073741824ull;

const QString kStatus = QStringLiteral("copyFileStatus");
const QString kFailurePath = QStringLiteral("failurePath");
const QString kCancelPath = QStringLiteral("cancelPath");
const QString kOldPath = QStringLiteral("oldPath");
const QString kNewStorePath = QStringLiteral("newStorePath");
// The folder copied from while a copy runs: with "failurePath" it names both sides of a copy
// that the program did not see end.
const QString kMigrationOldPath = QStringLiteral("migrationOldPath");
const QString kCopying = QStringLiteral("copying");

StorageMigration::FolderPicker &picker() {
    static StorageMigration::FolderPicker fn;
    return fn;
}

StorageMigration::StepHook &stepHook() {
    static StorageMigration::StepHook fn;
    return fn;
}

void reachStep(const QString &step) {
    if (stepHook())
        stepHook()(step);
}

QPointer<DaemonBridge> &bridgeOverride() {
    static QPointer<DaemonBridge> bridge;
    return bridge;
}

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

QString configuredPath() {
    DaemonBridge *bridge = StorageMigration::bridge();
    if (bridge == nullptr || !bridge->hasCfgs())
        return {};
    QString path = bridge->cfgs().storagePath();
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return path;
}

QCoro::Task<QString> systemPicker() {
    return FileDialogPick::pick(QFileDialog::Directory, QString(), QFileDialog::ShowDirsOnly);
}

struct SourceWalk {
    bool ok = false;
    FolderWalk::Totals totals;
    std::shared_ptr<const FolderWalk::Subtrees> subtrees;
};

// The old folder's files, folders and bytes: one walk, made while the node is stopped, serves
// the dialog's totals, the size in the record and the check after the copy.
SourceWalk walkSource(QString source) {
    SourceWalk walk;
    auto subtrees = std::make_shared<FolderWalk::Subtrees>();
    walk.ok =
        FolderWalk::measure(source, FolderWalk::Detail::WithSizes, walk.totals, nullptr, subtrees.get());
    if (walk.ok)
        walk.subtrees = std::move(subtrees);
    return walk;
}

struct CopyCheck {
    bool same = false;
    QString detail;
    double cpuSeconds = 0; // the walk's thread CPU
};

// The copy is complete when the target holds as many files, folders and bytes as the source:
// a full walk of the target, whatever the progress walks found earlier.
CopyCheck checkCopy(FolderWalk::Totals from, QString target) {
    const double cpuStart = threadCpuSeconds();
    FolderWalk::Totals to;
    CopyCheck check;
    const bool walked = FolderWalk::measure(target, FolderWalk::Detail::WithSizes, to, &check.detail);
    check.cpuSeconds = threadCpuSeconds() - cpuStart;
    if (!walked)
        return check;
    check.same = from.files == to.files && from.folders == to.folders && from.bytes == to.bytes;
    check.detail = QStringLiteral("files %1/%2 folders %3/%4 bytes %5/%6")
                       .arg(to.files)
                       .arg(from.files)
                       .arg(to.folders)
                       .arg(from.folders)
                       .arg(to.bytes)
                       .arg(from.bytes);
    return check;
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

// The size a successful move's record shows: small moves show none.
QString movedSize(double sizeGB) {
    return sizeGB >= 5 ? QString::number(sizeGB, 'f', 2) + QStringLiteral("GB") : QStringLiteral("0KB");
}

QCoro::Task<> createRecord(QString hId, QString time, QString size, QString oldPath, QString newPath,
                           bool status, int freeStatus) {
    if (!HiveUtils::initialized())
        co_return;
    try {
        co_await HiveUtils::historyCreate(hId, time, size, oldPath, newPath, status, freeStatus);
    } catch (const std::exception &error) {
        qDebug().noquote() << "historyCreate:" << error.what();
    }
}

QCoro::Task<> updateRecord(QString hId, QString size, int freeStatus) {
    if (!HiveUtils::initialized())
        co_return;
    try {
        co_await HiveUtils::historyUpdate(hId, std::nullopt, std::nullopt, size, std::nullopt, std::nullopt,
                                          freeStatus);
    } catch (const std::exception &error) {
        qDebug().noquote() << "historyUpdate:" << error.what();
    }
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

bool StorageMigration::isPathWithinBasePath(const QString &path, const QString &basePath) {
    return MigrationPaths::isPathWithinBasePath(path, basePath);
}

void StorageMigration::showTip(const QString &text) {
    _lastTip = text;
    DialogTipHelper::instance()->show(
        {{QStringLiteral("error"), tr("exceptionPrompt")}, {QStringLiteral("msg"), text}},
        DialogTipHelper::Warning);
}

QCoro::Task<> StorageMigration::onChangePath(QPointer<QObject> context, QString currentPath) {
    if (_dialog || _copying)
        co_return;
    _context = context;
    DaemonBridge *node = bridge();
    if (node != nullptr && (node->running || node->online)) {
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
    if (!self || !stopped)
        co_return;
    co_await KitClock::sleep(500);
    if (!self)
        co_return;
    co_await selectAndMove(context, currentPath);
}

QCoro::Task<> StorageMigration::selectAndMove(QPointer<QObject> context, QString currentPath) {
    const QString newPath = co_await selectFolder();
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
    if (_pickerOpen)
        co_return QString();
    _pickerOpen = true;
    QString chosen;
    try {
        chosen = picker() ? co_await picker()() : co_await systemPicker();
    } catch (const std::exception &error) {
        qDebug().noquote() << "selectFolder:" << error.what();
    }
    _pickerOpen = false;
    if (chosen.isEmpty())
        co_return QString();
    const QString real = co_await FolderMoveUtils::_getRealPath(chosen);
    co_return QDir::toNativeSeparators(QDir(real).filePath(MigrationPaths::storageFolderName));
}

QCoro::Task<QString> StorageMigration::refusal(QString newPath, QString currentPath) {
    // The shown path and its real form (a link to the storage is the storage).
    const QString realCurrent = co_await FolderMoveUtils::_getRealPath(currentPath);
    if (MigrationPaths::samePath(newPath, currentPath) || MigrationPaths::samePath(newPath, realCurrent))
        co_return tr("selectOtherPath2");
    if (isPathWithinBasePath(newPath, currentPath) || isPathWithinBasePath(newPath, realCurrent))
        co_return tr("selectOtherPath");
    const QFileInfo target(newPath);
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
    if (oldPath.isEmpty() || MigrationPaths::samePath(oldPath, newPath))
        co_return;
    // The configuration keeps the old folder until the copy is complete and checked.
    Indicators *indicators = Indicators::instance();
    indicators->showWaiting(QString());
    const QString target = newPath;
    const bool created = QDir().mkpath(target);
    const QMap<QString, double> space = co_await NativeTool::getDiskSpace(target);
    const double available = space.value(QStringLiteral("Available"), 0.0);
    DaemonBridge *node = bridge();
    const bool nodeStopped = node == nullptr || !(node->running || node->online);
    QFuture<SourceWalk> walking = QtConcurrent::run(&walkSource, oldPath);
    const SourceWalk source = co_await walking;
    const double sizeGB = double(source.totals.bytes) / kGiB;
    indicators->closesWaiting();
    if (!self)
        co_return;
    if (!created) {
        showTip(tr("storagePathNotWritable"));
        co_return;
    }
    if (available < sizeGB) {
        showTip(tr("storageNum") + QString::number(sizeGB, 'f', 2) + QStringLiteral("GB"));
        QDir().rmdir(target); // only when still empty
        co_return;
    }
    _context = context;
    _sourcePath = oldPath;
    _source = source.ok ? std::optional<FolderWalk::Totals>(source.totals) : std::nullopt;
    _sourceSubtrees = source.subtrees;
    _sourceWhileStopped = nodeStopped;
    ProgressDialogWidget::Callbacks callbacks;
    callbacks.onStatus = [self, oldPath, newPath](int status) {
        if (self)
            self->onStatus(status, oldPath, newPath);
    };
    callbacks.onStart = [self, oldPath, newPath, target, sizeGB] {
        if (self)
            detach(self->onStartCopy(oldPath, newPath, target, sizeGB), self, QStringLiteral("onStartCopy"));
    };
    callbacks.onRetry = [self, oldPath, newPath, sizeGB] {
        if (self)
            detach(self->onReMigrateCopy(oldPath, newPath, sizeGB), self, QStringLiteral("onReMigrateCopy"));
    };
    delete _dialog;
    _dialog = new ProgressDialogWidget(oldPath, target, sizeGB, std::move(callbacks), _source, this,
                                       _sourceSubtrees);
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
    if (_copying)
        co_return;
    _copying = true;

    // The node must not use the folder while it is copied.
    QPointer<DaemonBridge> node(bridge());
    if (node && (node->running || node->online)) {
        try {
            co_await node->stopDaemon();
        } catch (const std::exception &error) {
            qDebug().noquote() << "stopDaemon:" << error.what();
        }
    }
    if (!self)
        co_return;
    if (node && node->running) {
        _copying = false;
        showTip(tr("stoppingNodeFirst"));
        if (_dialog)
            _dialog->copyEnded(ProgressDialogWidget::Failed);
        co_return;
    }

    const bool hasSource = QFileInfo(oldPath).isDir();
    // The figures of the walk made when the dialog opened hold while the node stays stopped;
    // the old folder is walked again only when they were taken from a running node.
    if (hasSource && (!_source || !_sourceWhileStopped || !MigrationPaths::samePath(_sourcePath, oldPath))) {
        QFuture<SourceWalk> walking = QtConcurrent::run(&walkSource, oldPath);
        const SourceWalk source = co_await walking;
        if (!self)
            co_return;
        _sourcePath = oldPath;
        _source = source.ok ? std::optional<FolderWalk::Totals>(source.totals) : std::nullopt;
        _sourceSubtrees = source.subtrees;
        _sourceWhileStopped = true;
    }
    const std::optional<FolderWalk::Totals> sourceTotals = _source;

    // On disk before the copy starts, so that a crash at any later moment is cleaned up: until
    // the configuration points at the new folder the entry stays "copying", and the next start
    // deletes whichever side the configuration does not name.
    co_await setPref(kMigrationOldPath, oldPath);
    co_await setPref(kFailurePath, newPath);
    co_await setPref(kCancelPath, newPath);
    co_await setStatus(kCopying);

    QString result = QStringLiteral("ok");
    if (hasSource) {
        result = co_await FolderMoveUtils::copyFolder(oldPath, target);
        if (result == QLatin1String("ok") && !sourceTotals) {
            qDebug().noquote() << "copy unchecked: the old folder could not be measured";
            result = QStringLiteral("kill");
        } else if (result == QLatin1String("ok")) {
            QFuture<CopyCheck> future = QtConcurrent::run(&checkCopy, *sourceTotals, target);
            const CopyCheck check = co_await future;
            if (self)
                _lastCheckCpu = check.cpuSeconds;
            if (!check.same) {
                qDebug().noquote() << "copy incomplete:" << check.detail;
                result = QStringLiteral("kill");
            }
        } else if (result != QLatin1String("kill") && result != QLatin1String("cancel")) {
            // The copy command could not be run at all: the attempt failed.
            qDebug().noquote() << "copyFile:" << result;
            result = QStringLiteral("kill");
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString hId = QString::number(now.toMSecsSinceEpoch());
    const QString time = MigrationPaths::recordTime(now);

    if (result == QLatin1String("ok")) {
        reachStep(QStringLiteral("checked"));
        const bool switched = co_await _onOver(oldPath, newPath);
        if (switched) {
            co_await createRecord(hId, time, movedSize(sizeGB), oldPath, newPath, true, 1);
            if (self) {
                emit recordsChanged();
                _copying = false;
                if (_dialog)
                    _dialog->copyEnded(ProgressDialogWidget::Copied);
            }
            // The old folder goes in the background once the record exists.
            detach(clearStorage(), nullptr, QStringLiteral("clearStorage"));
            co_return;
        }
        result = QStringLiteral("kill");
    }
    if (result == QLatin1String("cancel")) {
        co_await setPref(kCancelPath, newPath);
        co_await setStatus(QStringLiteral("cancel"));
        co_await _onOverError(2, oldPath, newPath, hId, time);
        if (self) {
            _copying = false;
            if (_dialog)
                _dialog->copyEnded(ProgressDialogWidget::Stopped);
        }
        co_return;
    }
    co_await setPref(kFailurePath, newPath);
    co_await setStatus(QStringLiteral("kill"));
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
    if (!node || !node->hasCfgs())
        co_return false;
    node->cfgs().setStoragePath(newPath);
    int code = -1;
    QString failure;
    try {
        code = co_await node->writeDaemonCfgs();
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
    co_await setPref(kOldPath, oldPath);
    co_await setPref(kNewStorePath, newPath);
    co_await setStatus(QStringLiteral("ok"));
    if (self)
        emit storagePathChanged();
    co_return true;
}

QCoro::Task<> StorageMigration::_onOverError(int kind, QString oldPath, QString newPath, QString hId,
                                             QString time) {
    QPointer<StorageMigration> self(this);
    const double bytes = co_await NativeTool::getFolderSize(newPath, QStringLiteral("bytes"));
    QString size = MigrationPaths::formatBytes(quint64(bytes));
    if (quint64(bytes) < kDeleteAtOnceBelow && kind == 1) {
        co_await createRecord(hId, time, size, oldPath, newPath, false, 2);
        if (self)
            emit recordsChanged();
        const int freed = co_await deleteResidue(newPath, oldPath);
        const double left = co_await NativeTool::getFolderSize(newPath, QStringLiteral("bytes"));
        co_await updateRecord(hId, MigrationPaths::formatBytes(quint64(left)), freed);
        if (freed == 0)
            co_await setStatus(QString());
        if (self)
            emit recordsChanged();
        co_return;
    }
    co_await createRecord(hId, time, size, oldPath, newPath, false, 1);
    if (self)
        emit recordsChanged();
}

void StorageMigration::onStatus(int status, QString oldPath, QString newPath) {
    switch (status) {
    case ProgressDialogWidget::Copied:
    case ProgressDialogWidget::Failed:
    case ProgressDialogWidget::Stopped:
        // A copy the member stopped ends after its dialog closed: the next "Change" starts anew.
        if (_dialog && _dialog->dialogId() == 0)
            _dialog->deleteLater();
        return;
    case ProgressDialogWidget::Restart:
        detach(restartNode(), this, QStringLiteral("restart"));
        return;
    case ProgressDialogWidget::Closed:
        detach(restoreOldPath(oldPath, newPath), this, QStringLiteral("restoreOldPath"));
        return;
    default:
        detach(restoreOldPath(oldPath, QString()), this, QStringLiteral("restoreOldPath"));
    }
}

QCoro::Task<> StorageMigration::restoreOldPath(QString oldPath, QString deletePath) {
    QPointer<StorageMigration> self(this);
    DaemonBridge *node = bridge();
    if (node != nullptr && node->hasCfgs() && !MigrationPaths::samePath(node->cfgs().storagePath(), oldPath))
        node->cfgs().setStoragePath(oldPath);
    if (!deletePath.isEmpty() && QFileInfo::exists(deletePath)) {
        co_await deleteResidue(deletePath, oldPath);
        // A stopped or failed copy of this folder is gone now: nothing left for the next start.
        const QString status = pref(kStatus);
        if ((status == QLatin1String("cancel") && MigrationPaths::samePath(pref(kCancelPath), deletePath)) ||
            (status == QLatin1String("kill") && MigrationPaths::samePath(pref(kFailurePath), deletePath))) {
            const std::optional<TableHistory> record = newestRecord();
            if (record && MigrationPaths::samePath(record->newPath, deletePath))
                co_await _onHistoryUpdate(record->hId, deletePath, 0);
            co_await setStatus(QString());
        }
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
    PageBaseLogic::DoneFn done = [self] {
        BaseViewTool::instance()->showTipDialog(
            {{QStringLiteral("title"), tr("restartingOk")},
             {QStringLiteral("content"), tr("selectStoragePath") + tr("dataMigration")}});
        if (self)
            emit self->storagePathChanged();
    };
    co_await _base->onRestartAfter(_context, node, std::move(done));
    if (self && _dialog)
        _dialog->deleteLater();
}

QCoro::Task<int> StorageMigration::deleteResidue(QString path, QString keep) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        co_return 0;
    const QString reason = MigrationPaths::refuseDeletion(path, configuredPath(), keep);
    if (!reason.isEmpty()) {
        qDebug().noquote() << "deleteFile: refused," << reason;
        co_return 3;
    }
    const int code = co_await NativeTool::deleteFile(path);
    co_return code;
}

QCoro::Task<> StorageMigration::_onHistoryUpdate(QString hId, QString path, int freeStatus) {
    const double bytes = co_await NativeTool::getFolderSize(path, QStringLiteral("bytes"));
    co_await updateRecord(hId, MigrationPaths::formatBytes(quint64(bytes)), freeStatus);
    if (ServiceRegistry::find<StorageMigration>() != nullptr)
        emit StorageMigration::instance().recordsChanged();
}

QCoro::Task<> StorageMigration::clearStorage() {
    const QString status = pref(kStatus);
    const QString configured = configuredPath();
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
                              movedSize(bytes / kGiB), path, keep, true, 1);
        record = newestRecord();
        concerned = record && MigrationPaths::samePath(record->newPath, keep);
        if (ServiceRegistry::find<StorageMigration>() != nullptr)
            emit StorageMigration::instance().recordsChanged();
    }
    if (concerned)
        co_await _onHistoryUpdate(record->hId, path, 2);
    const int freed = co_await deleteResidue(path, keep);
    if (concerned)
        co_await _onHistoryUpdate(record->hId, path, freed);
    co_await setStatus(QString());
}
