/*
 * Runs the storage settings pane. It reads the configured size and path from the daemon bridge,
 * measures the storage folder and the free disk space to bound the size entry, and writes a new
 * size through a node restart. Coroutines are started with detach and hold a QPointer to the
 * logic; most of them return after an await if the logic was destroyed. Two timers poll the
 * engine: the countdown timer asks for the next allowed release time until the answer is "ok", and
 * the release timer follows a requested release until it finishes, then measures the folder again.
 * Both entries are filtered on every edit and checked after a 2-second delay. Starting or stopping
 * the node goes through NodeLife and a confirmation sheet before the follow-up step runs.
 */
#include "pages/setting/storage/PageSettingStorageLogic.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "kit/BaseViewTool.h"
#include "kit/CustomToast.h"
#include "kit/DialogActionRunHelper.h"
#include "kit/DialogTipHelper.h"
#include "kit/Indicators.h"
#include "kit/KitClock.h"
#include "pages/setting/storage/StorageMigration.h"
#include "pages/setting/storage/TimeUtils.h"
#include "platform/NativeTool.h"
#include "platform/ToFixedTwo.h"
#include "services/LocaleController.h"
#include "services/NodeLife.h"
#include "store/HiveUtils.h"

#include <QDebug>

#include <cmath>
#include <exception>
#include <memory>

namespace {

// Gives tip text such as "2048GB", using the number's shortest decimal form.
QString gbText(double gb) {
    return shortestDecimalText(gb) + QStringLiteral("GB");
}

// Stands in for _writeSize when the logic is gone, so the node action sees that nothing was
// written.
QCoro::Task<bool> notWritten() {
    co_return false;
}

// An empty step, returned in place of a follow-up once the logic no longer exists.
QCoro::Task<> nothing() {
    co_return;
}

// The folder's size in gigabytes with two decimals, also below 2 (the platform's "gb" figure
// never goes below 2, so on a node holding less a release would leave the same figure on screen).
QCoro::Task<double> usedGBOf(QString path) {
    const double bytes = co_await NativeTool::getFolderSize(path, QStringLiteral("bytes"));
    // Divides by 2^30 bytes per gigabyte, so 1610612736 bytes give 1.5.
    co_return toFixedTwo(bytes / 1073741824.0);
}

// A free coroutine holding only a QPointer, so a check that comes due after the pane's logic is
// destroyed does nothing.
QCoro::Task<> afterEntryDelay(QPointer<PageSettingStorageLogic> self) {
    co_await KitClock::sleep(PageSettingStorageLogic::entryCheckDelayMs);
    if (self)
        self->inputHandle();
}

} // namespace

PageSettingStorageLogic::PageSettingStorageLogic(QObject *parent) : PageLogic(parent) {
    // These are the default poll intervals; setPollIntervals can replace them.
    _releaseTimer.setInterval(2000);
    _countdownTimer.setInterval(500);
    // Each tick detaches a new coroutine, so a slow engine answer does not hold back the next
    // tick, and answers can overlap.
    connect(&_releaseTimer, &QTimer::timeout, this,
            [this] { detach(_releaseTick(), this, QStringLiteral("release state")); });
    connect(&_countdownTimer, &QTimer::timeout, this,
            [this] { detach(_stateFreeUpDiskResp2(), this, QStringLiteral("next release")); });
    StorageMigration &migration = StorageMigration::instance();
    connect(&migration, &StorageMigration::recordsChanged, this, &PageSettingStorageLogic::upData);
    // After a migration, the path and size are read again from the configuration when it is
    // loaded, and the folder is measured again whether or not it is loaded.
    connect(&migration, &StorageMigration::storagePathChanged, this, [this] {
        if (DaemonBridge *b = bridge(); b->hasCfgs()) {
            pageState()->setCurrentPath(b->cfgs().storagePath());
            pageState()->setPathText(pageState()->currentPath());
            pageState()->setConfiguredGB(b->cfgs().storageGb());
        }
        upDataFolderSize();
    });
    // Registers this object as the run's StorageSettingsTimers; the destructor clears that only if
    // no other object has registered since.
    ServiceRegistry::use<StorageSettingsTimers>(this);
    qDebug() << "PageSettingStorageLogic onInit";
}

PageSettingStorageLogic::~PageSettingStorageLogic() {
    // Empties the entries and stops both timers before the object goes away.
    onClose();
    if (ServiceRegistry::find<StorageSettingsTimers>() == this)
        ServiceRegistry::use<StorageSettingsTimers>(nullptr);
}

DaemonBridge *PageSettingStorageLogic::bridge() const {
    return &BridgeMgr::dBridge();
}

void PageSettingStorageLogic::setContext(QObject *view) {
    _context = view;
}

void PageSettingStorageLogic::setPollIntervals(int releaseMs, int countdownMs) {
    _releaseTimer.setInterval(releaseMs);
    _countdownTimer.setInterval(countdownMs);
}

void PageSettingStorageLogic::onReady() {
    // Loads only once, even when the view is built again.
    if (_ready)
        return;
    _ready = true;
    detach(_setData(), this, QStringLiteral("storage pane"));
}

QCoro::Task<> PageSettingStorageLogic::_setData() {
    QPointer<PageSettingStorageLogic> self(this);
    PageSettingStorageState *s = pageState();
    DaemonBridge *b = bridge();
    // The configuration is read first, so that the measurement and the free-space reading use the
    // configured path. Without it, the path set earlier (possibly empty) is kept.
    if (b->hasCfgs()) {
        s->setConfiguredGB(b->cfgs().storageGb());
        s->setCurrentPath(b->cfgs().storagePath());
    }
    s->setPathText(s->currentPath());
    const double used = co_await usedGBOf(s->currentPath());
    if (!self)
        co_return;
    s->setMeasuredGB(used);
    // isLoading turns false only after the first measurement. The history list is emptied here and
    // refilled by upData at the end.
    s->setIsLoading(false);
    s->setHistoryList({});
    co_await _refreshLeftDiskSize(s->currentPath());
    if (!self)
        co_return;
    // Starts the next-release countdown poll. Its first query comes one interval later.
    stateFreeUpDiskResp();
    upData();
}

void PageSettingStorageLogic::upData() {
    QVariantList rows;
    // If the store throws, the list is set to the rows collected before the throw, which is empty
    // when historyGetList itself fails.
    try {
        for (const TableHistory &record : HiveUtils::historyGetList())
            rows.append(QVariantMap{
                {QStringLiteral("hId"), record.hId},
                {QStringLiteral("time"), record.time},
                {QStringLiteral("size"), record.size},
                {QStringLiteral("oldPath"), record.oldPath},
                {QStringLiteral("newPath"), record.newPath},
                {QStringLiteral("status"), record.status},
                {QStringLiteral("freeStatus"), record.freeStatus},
            });
    } catch (const std::exception &error) {
        qDebug().noquote() << "historyGetList:" << error.what();
    }
    pageState()->setHistoryList(rows);
}

double PageSettingStorageLogic::maxFor(double freeGB, double usedGB) {
    // Free 3000 gives 2048. Free 100 with used 12.25 gives 112.25.
    if (freeGB > sizeCeilingGB)
        return sizeCeilingGB;
    return toFixedTwo(freeGB + usedGB);
}

QString PageSettingStorageLogic::hintFor(double usedGB, double maxGB) {
    // setMeasuredGB keeps usedGB at 2 or more; the "2" branch covers values set through setUsedGB.
    // For example, used 12.5 and max 112.25 give "12.5~112.25".
    const QString low = usedGB >= sizeFloorGB ? shortestDecimalText(usedGB) : QStringLiteral("2");
    return low + QStringLiteral("~") + shortestDecimalText(maxGB);
}

QCoro::Task<bool> PageSettingStorageLogic::_refreshLeftDiskSize(QString path) {
    if (path.isEmpty())
        co_return false;
    QPointer<PageSettingStorageLogic> self(this);
    const double freeGB = co_await NativeTool::getMaxEnabledDiskSize(path);
    if (!self)
        co_return false;
    PageSettingStorageState *s = pageState();
    // Reads usedGB after the await, so callers set the measured size before calling.
    s->setMaxGB(maxFor(freeGB, s->usedGB()));
    s->setSizeHint(hintFor(s->usedGB(), s->maxGB()));
    _getMaxRemainingStorageSpace();
    co_return true;
}

void PageSettingStorageLogic::_getMaxRemainingStorageSpace() {
    // Mirrors configuredGB as whole-number text, for example 500 gives "500".
    pageState()->setConfiguredGBText(QString::number(pageState()->configuredGB()));
}

QString PageSettingStorageLogic::digitsOnly(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && !(digits.isEmpty() && c == QLatin1Char('0')))
            digits.append(c);
    return digits;
}

void PageSettingStorageLogic::editSize(const QString &text) {
    pageState()->setSizeText(digitsOnly(text));
    // Each change has its own check; none is cancelled by a later one.
    detach(afterEntryDelay(QPointer<PageSettingStorageLogic>(this)), this, QStringLiteral("size check"));
}

void PageSettingStorageLogic::inputHandle() {
    PageSettingStorageState *s = pageState();
    const QString entry = s->sizeText();
    // An empty entry is left alone, so the hint with the range stays visible.
    if (!entry.isEmpty()) {
        bool ok = false;
        const double value = entry.toDouble(&ok);
        // The entry keeps whole gigabytes: a bound written into it is the nearest whole number
        // inside the range, so that "Save" reads exactly what is shown.
        if (!ok) {
            // The entry can also be written directly through the property, so text that does not
            // parse is reset to the floor.
            s->setSizeText(QStringLiteral("2"));
        } else if (value > s->maxGB()) {
            _showTip(tr("storageMaximum") + gbText(s->maxGB()));
            s->setSizeText(QString::number(qint64(std::floor(s->maxGB()))));
        } else if (value < s->usedGB()) {
            _showTip(tr("storageMinimum") + gbText(s->usedGB()));
            s->setSizeText(QString::number(qint64(std::ceil(s->usedGB()))));
        } else if (value < sizeFloorGB) {
            _showTip(tr("storageMinimum") + QStringLiteral("2GB"));
            s->setSizeText(QStringLiteral("2"));
        }
    }
    // Refreshes configuredGBText even when the entry was empty.
    _getMaxRemainingStorageSpace();
}

void PageSettingStorageLogic::onChangeStorage() {
    PageSettingStorageState *s = pageState();
    DaemonBridge *b = bridge();
    // The configuration's size is preferred. The state's copy is used only while no configuration
    // is loaded.
    const qint64 current = b->hasCfgs() ? b->cfgs().storageGb() : s->configuredGB();
    const QString entry = s->sizeText();
    if (entry.isEmpty()) {
        _showTip(tr("noDataModified"));
        return;
    }
    bool ok = false;
    const double value = entry.toDouble(&ok);
    // Text that does not parse is rejected without a tip.
    if (!ok)
        return;
    // An entry of "500" against a configured 500 counts as no change.
    if (value == double(current)) {
        _showTip(tr("noDataModified"));
        return;
    }
    // The same bounds as inputHandle, but the entry is only rejected, never corrected.
    if (value > s->maxGB()) {
        _showTip(tr("storageMaximum") + gbText(s->maxGB()));
        return;
    }
    if (value < s->usedGB()) {
        _showTip(tr("storageMinimum") + gbText(s->usedGB()));
        return;
    }
    if (value < sizeFloorGB) {
        _showTip(tr("storageMinimum") + QStringLiteral("2GB"));
        return;
    }
    // A node that is running or online restarts at once. Otherwise the sheet first asks to start
    // the node, then runs the same change.
    if (b->nodeState().running() || b->nodeState().online()) {
        detach(onChangeStrange2(), this, QStringLiteral("storage size"));
        return;
    }
    QPointer<PageSettingStorageLogic> self(this);
    _startAction(tr("restartingTIP2"), true, [self] { return self ? self->onChangeStrange2() : nothing(); });
}

QCoro::Task<> PageSettingStorageLogic::onChangeStrange2() {
    QPointer<PageSettingStorageLogic> self(this);
    DaemonBridge *b = bridge();
    if (!b->hasCfgs())
        co_return;
    bool whole = false;
    qint64 size = pageState()->sizeText().toLongLong(&whole);
    // An entry that is not a whole number (for example, cleared by a check) falls back to the
    // configured size, so the restart writes the unchanged value.
    if (!whole)
        size = b->cfgs().storageGb();
    // The size is set and written, then the node restarts, as one action on the node.
    NodeLife::Change change = [self, size] { return self ? self->_writeSize(size) : notWritten(); };
    const NodeOutcome outcome = co_await applyAndRestart(_context, NodeActor::Member, std::move(change));
    // The success dialog and the refresh come only when the action reached its outcome.
    if (!self || !outcome.reached())
        co_return;
    _showTipDialog(tr("restartingOk"), tr("maximumStorageSpace"));
    co_await upDataStorage();
}

QCoro::Task<bool> PageSettingStorageLogic::_writeSize(qint64 size) {
    DaemonBridge *b = bridge();
    // Changes the size in the loaded configuration first, then returns whether writing it
    // succeeded.
    b->cfgs().setStorageGb(size);
    co_return co_await writeDaemonCfgs(_context, b);
}

QCoro::Task<> PageSettingStorageLogic::upDataStorage() {
    PageSettingStorageState *s = pageState();
    // Clears the entry so the hint shows, then recomputes the bounds from the newly configured
    // size.
    s->setSizeText({});
    if (DaemonBridge *b = bridge(); b->hasCfgs())
        s->setConfiguredGB(b->cfgs().storageGb());
    co_await _refreshLeftDiskSize(s->currentPath());
}

void PageSettingStorageLogic::upDataFolderSize() {
    detach(upDataFolderSizeTask(), this, QStringLiteral("folder size"));
}

QCoro::Task<> PageSettingStorageLogic::upDataFolderSizeTask() {
    QPointer<PageSettingStorageLogic> self(this);
    const double used = co_await usedGBOf(pageState()->currentPath());
    if (!self)
        co_return;
    // The order matters: the measurement must be set before _refreshLeftDiskSize reads usedGB.
    pageState()->setMeasuredGB(used);
    upData();
    pageState()->setSizeText({});
    co_await _refreshLeftDiskSize(pageState()->currentPath());
}

void PageSettingStorageLogic::stop() {
    // Only the timers stop; releaseState and the countdown text keep their last values.
    _releaseTimer.stop();
    _countdownTimer.stop();
}

void PageSettingStorageLogic::onClose() {
    pageState()->setSizeText({});
    pageState()->setPathText({});
    pageState()->setReleaseText({});
    stop();
}

void PageSettingStorageLogic::stateFreeUpDiskResp() {
    // Clearing the countdown lets the view show nothing until the first answer, which comes one
    // interval after the restart.
    _countdownTimer.stop();
    pageState()->setReleaseCountdown({});
    _countdownTimer.start();
}

QCoro::Task<> PageSettingStorageLogic::_stateFreeUpDiskResp2() {
    QPointer<PageSettingStorageLogic> self(this);
    DaemonBridge *b = bridge();
    // Needs the node both running and online. Otherwise it shows ["online"] and keeps polling.
    if (!(b->nodeState().running() && b->nodeState().online())) {
        pageState()->setReleaseCountdown({QStringLiteral("online")});
        co_return;
    }
    const FreeUpState state = co_await b->stateFreeUpDiskResp();
    if (!self)
        co_return;
    qDebug().noquote() << "stateFreeUpDisk:" << state.reply.text;
    if (!state.ok()) {
        // An engine refusal shows its message and the poll continues.
        pageState()->setReleaseCountdown({state.reply.msg});
        co_return;
    }
    const qint64 next = state.nextTime;
    pageState()->setNextTime(next);
    const QStringList countdown = TimeUtils::getTimeDifferenceString(QDateTime::fromSecsSinceEpoch(next));
    pageState()->setReleaseCountdown(countdown);
    // Polling ends only once the next release is allowed. Until then each tick shows the remaining
    // time.
    if (countdown == QStringList{QStringLiteral("ok")})
        _countdownTimer.stop();
}

void PageSettingStorageLogic::onFreeUpSpace() {
    DaemonBridge *b = bridge();
    // A node that is running or online opens the dialog directly. Otherwise the node is started
    // first, and the dialog opens only if the engine then allows a release.
    if (b->nodeState().running() || b->nodeState().online()) {
        _onShowFreeDialog();
        return;
    }
    QPointer<PageSettingStorageLogic> self(this);
    _startAction(tr("releasingSpaceNodeFirst"), true,
                 [self] { return self ? self->_showFreeDialogWhenAllowed() : nothing(); });
}

QCoro::Task<> PageSettingStorageLogic::_showFreeDialogWhenAllowed() {
    QPointer<PageSettingStorageLogic> self(this);
    // Queries once, outside the timer. If the answer is "ok", this also stops the countdown timer.
    co_await _stateFreeUpDiskResp2();
    if (self && pageState()->releaseCountdown() == QStringList{QStringLiteral("ok")})
        _onShowFreeDialog();
}

void PageSettingStorageLogic::_onShowFreeDialog() {
    // Each opening starts with an empty entry.
    pageState()->setReleaseText({});
    pageState()->setFreeDialogOpen(true);
}

void PageSettingStorageLogic::cancelFreeDialog() {
    pageState()->setFreeDialogOpen(false);
    pageState()->setReleaseText({});
}

void PageSettingStorageLogic::editRelease(const QString &text) {
    pageState()->setReleaseText(digitsOnly(text));
    detach(_checkReleaseEntry(), this, QStringLiteral("release check"));
}

QCoro::Task<> PageSettingStorageLogic::_checkReleaseEntry() {
    QPointer<PageSettingStorageLogic> self(this);
    co_await KitClock::sleep(entryCheckDelayMs);
    if (!self)
        co_return;
    PageSettingStorageState *s = pageState();
    bool whole = false;
    qint64 size = s->releaseText().toLongLong(&whole);
    // An empty entry is treated as 0 and is not checked.
    if (!whole)
        size = 0;
    if (size != 0 && double(size) > s->usedGB()) {
        s->setReleaseText({});
        // The "*" in the translation becomes the used size, for example "12.5GB".
        co_await CustomToast::instance()->toast(
            tr("halvoUsedCapacityMax").replace(QLatin1Char('*'), gbText(s->usedGB())), 120);
    }
}

void PageSettingStorageLogic::requestFreeUp() {
    detach(_reqFreeUpDisk(), this, QStringLiteral("free up"));
}

std::pair<int, QString> PageSettingStorageLogic::releaseRefusal(const QString &engineMessage, bool chinese) {
    // Only these two exact engine messages are translated. For example, "please start edge service
    // first" gives {1906, translated text}.
    if (chinese) {
        if (engineMessage == QLatin1String("please start edge service first"))
            return {1906, QStringLiteral("请先启动节点服务")};
        if (engineMessage ==
            QLatin1String("request free up disk error Less than 1 days have passed since the last release"))
            return {1907, QStringLiteral("距上次发起存储清理请求的时间不足一天，请晚点再试")};
    }
    return {1906, engineMessage};
}

QCoro::Task<> PageSettingStorageLogic::_reqFreeUpDisk() {
    QPointer<PageSettingStorageLogic> self(this);
    PageSettingStorageState *s = pageState();
    DaemonBridge *b = bridge();
    // The checks run in this order. An empty entry closes the dialog; a size above the used
    // capacity clears the entry and leaves the dialog open.
    if (s->releaseText().isEmpty()) {
        s->setFreeDialogOpen(false);
        _showTip(tr("halvoUsedCapacityNull"));
        co_return;
    }
    bool whole = false;
    const qint64 size = s->releaseText().toLongLong(&whole);
    if (!whole)
        co_return;
    if (!b->nodeState().running()) {
        _showTip(tr("freeUpSpaceError"));
        co_return;
    }
    if (!b->nodeState().online()) {
        _showTip(tr("nodeOffline"));
        co_return;
    }
    if (double(size) > s->usedGB()) {
        s->setReleaseText({});
        _showTip(tr("halvoUsedCapacityMax").replace(QLatin1Char('*'), gbText(s->usedGB())));
        co_return;
    }
    s->setFreeDialogOpen(false);
    // State 1 stays set while the release poll runs. It returns to 0 only on a refusal or when a
    // poll tick sees the release finished.
    s->setReleaseState(1);
    bool accepted = false;
    QString refusal;
    try {
        const FreeUpState reply = co_await b->reqFreeUpDisk(size);
        accepted = reply.ok();
        refusal = reply.reply.msg;
    } catch (const std::exception &error) {
        // A thrown request is treated as a refusal carrying the exception text.
        refusal = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (accepted) {
        _queryStateFreeUpDisk();
        co_return;
    }
    pageState()->setReleaseState(0);
    // Locale value 1 is the case in which releaseRefusal translates.
    const bool chinese = LocaleController::instance()->locale() == 1;
    const auto [code, message] = releaseRefusal(refusal, chinese);
    _onExceptionPrompt(code, message);
}

void PageSettingStorageLogic::_queryStateFreeUpDisk() {
    // Restarts the poll. The first query comes one full interval later.
    _releaseTimer.stop();
    _releaseTimer.start();
}

QCoro::Task<> PageSettingStorageLogic::_releaseTick() {
    QPointer<PageSettingStorageLogic> self(this);
    bool done = false;
    try {
        // A query that throws counts as not finished.
        done = (co_await bridge()->stateFreeUpDisk()).ok();
    } catch (const std::exception &error) {
        qDebug().noquote() << "stateFreeUpDisk:" << error.what();
    }
    // A tick whose answer comes after the release was seen finished (or the poll stopped) has
    // nothing more to say.
    if (!self || !_releaseTimer.isActive())
        co_return;
    pageState()->setReleaseState(done ? 0 : 1);
    if (!done)
        co_return;
    // The first tick that sees the release finished stops the poll, so any tick still in flight
    // returns early.
    _releaseTimer.stop();
    _showTipDialog(tr("releaseSuccessful"), tr("storageSpaceRelease"));
    // Measures again so the pane shows what the release freed, then restarts the countdown,
    // because the next allowed release time has changed.
    const double used = co_await usedGBOf(pageState()->currentPath());
    if (!self)
        co_return;
    pageState()->setMeasuredGB(used);
    co_await _refreshLeftDiskSize(pageState()->currentPath());
    if (self)
        stateFreeUpDiskResp();
}

void PageSettingStorageLogic::onChangePath() {
    // The migration's result comes back through the storagePathChanged and recordsChanged signals
    // connected in the constructor.
    detach(StorageMigration::instance().onChangePath(_context, pageState()->currentPath()), this,
           QStringLiteral("storage migration"));
}

void PageSettingStorageLogic::openHistory(bool show) {
    pageState()->setShowHistory(show);
}

void PageSettingStorageLogic::_startAction(QString description, bool isRun, NextStep then) {
    detach(_confirmAction(description, isRun, std::move(then)), this, QStringLiteral("node action"));
}

QCoro::Task<> PageSettingStorageLogic::_confirmAction(QString description, bool isRun, NextStep then) {
    const DialogAnswer answer = co_await DialogActionRunHelper::instance()->ask(this, description, isRun);
    // A declined sheet does nothing.
    if (answer.confirmed())
        co_await _runAction(isRun, then);
}

QCoro::Task<> PageSettingStorageLogic::_runAction(bool isRun, NextStep then) {
    QPointer<PageSettingStorageLogic> self(this);
    const bool reached = co_await nodeAction(bridge(), isRun);
    if (!self || !reached)
        co_return;
    // After a start, the configuration is loaded if it is missing, before the follow-up step runs.
    if (isRun)
        co_await _handleDaemonStart();
    // The follow-up runs only while the logic and the pane's view both still exist.
    if (self && _context && then)
        co_await then();
}

QCoro::Task<bool> PageSettingStorageLogic::nodeAction(DaemonBridge *bridge, bool isRun) {
    // The function is static, so the bridge is held through a QPointer across the awaits.
    QPointer<DaemonBridge> b(bridge);
    // The member's own press: refused (and told why) while another action on the node runs.
    NodeLife &life = NodeLife::instance();
    NodeOutcome outcome;
    if (isRun)
        outcome = co_await life.start(NodeActor::Member, tr("waitStart"));
    else
        outcome = co_await life.stop(NodeActor::Member, tr("waitStop"));
    if (outcome.kind == NodeOutcome::Refused)
        co_return false;
    // Success is judged from the bridge's flags, not from the outcome: after a start the node must
    // be running or online, and after a stop it must be neither.
    const bool up = b && (b->nodeState().running() || b->nodeState().online());
    if (up != isRun) {
        // A non-empty reason is wrapped as an unreadable reply, so it is shown as text with code
        // -1.
        _setHandleExceptionMsg(outcome.why.isEmpty() ? outcome.result.reply
                                                     : EngineReply::unreadable(outcome.why));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> PageSettingStorageLogic::_handleDaemonStart() {
    DaemonBridge *b = bridge();
    // A configuration with an id is already loaded, so there is nothing to do.
    if (b->hasCfgs() && !b->cfgs().id().isEmpty())
        co_return;
    try {
        co_await b->loadDaemonConfig();
    } catch (const std::exception &error) {
        qDebug().noquote() << "loadDaemonConfig:" << error.what();
        co_return;
    }
    if (!b->hasCfgs())
        co_return;
    // Gives the miner bridge (when one is registered) the node's id, area and token, then starts
    // its info poll, owned by the miner.
    if (MinerBridge *miner = ServiceRegistry::find<MinerBridge>()) {
        DaemonCfgs &cfgs = b->cfgs();
        miner->setNodeInfo(cfgs.id(), cfgs.areaID(), cfgs.token());
        detach(miner->pullInfo(), miner, QStringLiteral("node info poll"));
    }
}

void PageSettingStorageLogic::_setHandleExceptionMsg(const EngineReply &reply) {
    // An unreadable reply with empty text falls back to the default message for -1.
    if (!reply.readable) {
        // No reply to read (or none at all): the sheet says what is known.
        _onExceptionPrompt(-1, reply.text.isEmpty() ? ErrorCode::getErrorMessage(-1) : reply.text);
        return;
    }
    // A readable reply passes its own code, with its message passed along to ErrorCode.
    _onExceptionPrompt(reply.code, ErrorCode::getErrorMessage(reply.code, reply.msg));
}

void PageSettingStorageLogic::_showTip(const QString &message) {
    // A warning tip titled with the exceptionPrompt translation.
    DialogTipHelper::instance()->show(
        {{QStringLiteral("error"), tr("exceptionPrompt")}, {QStringLiteral("msg"), message}},
        DialogTipHelper::Warning);
}

void PageSettingStorageLogic::_showTipDialog(const QString &title, const QString &content) {
    BaseViewTool::instance()->showTipDialog(
        {{QStringLiteral("title"), title}, {QStringLiteral("content"), content}});
}

void PageSettingStorageLogic::_onExceptionPrompt(int code, const QString &message) {
    // The error sheet, shared by refusals and failed node actions.
    BaseViewTool::instance()->onExceptionPrompt({{QStringLiteral("error"), tr("exceptionPrompt")},
                                                 {QStringLiteral("code"), code},
                                                 {QStringLiteral("msg"), message}});
}
