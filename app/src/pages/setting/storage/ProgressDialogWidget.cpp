/*
 * Drives the storage move's progress dialog. It opens the dialog through the dialog host and takes
 * the old folder's totals either as given or from its own walk. While the copy runs, a timer
 * triggers background walks of the target, and each walk's result becomes the share copied, the
 * speed and the time left, which publish pushes to the view. View presses arrive through act and
 * are routed by _status. The owner delivers the copy's checked end through copyEnded, and report
 * hands status changes back through the onStatus callback.
 */
#include "pages/setting/storage/ProgressDialogWidget.h"

#include "core/Detach.h"
#include "kit/DialogHost.h"
#include "platform/FolderMoveUtils.h"
#include "platform/FolderWalk.h"
#include "platform/NativeTool.h"
#include "platform/ThreadCpu.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

ProgressDialogWidget::ProgressDialogWidget(QString oldPath, QString targetPath, double sizeGB,
                                           Callbacks callbacks, std::optional<FolderWalk::Totals> source,
                                           QObject *parent,
                                           std::shared_ptr<const FolderWalk::Subtrees> sourceSubtrees)
    : QObject(parent), _oldPath(std::move(oldPath)), _targetPath(std::move(targetPath)), _sizeGB(sizeGB),
      _callbacks(std::move(callbacks)), _source(source), _sourceSubtrees(std::move(sourceSubtrees)) {
    // The timer only polls; tick decides whether a walk is due, so walks can be spaced wider than
    // tickMs.
    _timer.setInterval(tickMs);
    connect(&_timer, &QTimer::timeout, this, &ProgressDialogWidget::tick);
    // Started once here; _rateStartMs and _nextSampleAt are offsets on this clock.
    _clock.start();
}

ProgressDialogWidget::~ProgressDialogWidget() {
    _timer.stop();
    // Closes any open dialog and question so the host keeps no callback tied to this object.
    close();
}

void ProgressDialogWidget::open() {
    // The host's callbacks can fire after this object is gone, so they only act through this
    // guard.
    QPointer<ProgressDialogWidget> self(this);
    _dialogId = DialogHost::instance()->open(
        DialogKind::Hosted, {{QStringLiteral("source"), source}},
        [self](int, const QString &action) {
            if (self)
                self->act(action);
        },
        [self] {
            // A cleared id stops publish from updating the view and stops close from closing it
            // again; StorageMigration::onStatus reads dialogId() of 0 as "view already closed".
            if (self)
                self->_dialogId = 0;
        });
    // Shows the paths and the given size at once, before any measuring ends.
    publish();
    detach(getFindFileCountAndSize(), this, QStringLiteral("getFindFile"));
}

void ProgressDialogWidget::close() {
    if (_confirmId != 0)
        DialogHost::instance()->close(_confirmId);
    _confirmId = 0;
    if (_dialogId != 0)
        DialogHost::instance()->close(_dialogId);
    _dialogId = 0;
}

void ProgressDialogWidget::act(const QString &action) {
    // Any other action string is ignored.
    if (action == QLatin1String("start"))
        startCopy();
    else if (action == QLatin1String("retry"))
        onReMigrate();
    else if (action == QLatin1String("cancel"))
        onKill();
    else if (action == QLatin1String("done"))
        onCloseApp();
}

QCoro::Task<> ProgressDialogWidget::getFindFileCountAndSize() {
    if (_source) {
        // Items count files and folders alike: 10 files in 3 folders give 13. The size is derived
        // only when the caller passed none (0 or less).
        _totalItems = _source->files + _source->folders;
        _totalBytes = _source->bytes;
        if (_sizeGB <= 0)
            _sizeGB = double(_totalBytes) / MigrationMeasure::GiB;
        publish();
        co_return;
    }
    QPointer<ProgressDialogWidget> self(this);
    // An empty subtree map and complete set make this a full walk of the old folder.
    const MigrationMeasure::TargetWalk measured = co_await MigrationMeasure::walkTarget(
        _oldPath, std::shared_ptr<const FolderWalk::Subtrees>(), std::shared_ptr<FolderWalk::Complete>());
    // The object may have been deleted during the walk.
    if (!self)
        co_return;
    // The totals stay 0, so applySample falls back to _sizeGB for the expected size.
    if (!measured.ok) {
        qDebug().noquote() << QStringLiteral("getFindFile: ") + _oldPath + QStringLiteral(" cannot be read");
        co_return;
    }
    _totalItems = measured.items;
    _totalBytes = measured.bytes;
    if (_sizeGB <= 0)
        _sizeGB = double(measured.bytes) / MigrationMeasure::GiB;
    publish();
}

void ProgressDialogWidget::report(int status) {
    if (_callbacks.onStatus)
        _callbacks.onStatus(status);
}

void ProgressDialogWidget::startCopy() {
    // Only from Ready, so a repeated press is ignored.
    if (_status != Ready)
        return;
    if (!QFileInfo(_oldPath).isDir()) {
        // Nothing to copy: the new folder takes over as it is.
        if (_callbacks.onStart)
            _callbacks.onStart();
        return;
    }
    // State is reset before onStart runs, since the copy it launches reads nothing from here but
    // reports its end through copyEnded.
    _status = Copying;
    _complete = std::make_shared<FolderWalk::Complete>();
    _baseBytes = 0;
    _rateStartMs = _clock.elapsed();
    _nextSampleAt = 0;
    publish();
    if (_callbacks.onStart)
        _callbacks.onStart();
    // onStart may already have ended the attempt through copyEnded, so the timer starts only while
    // still copying.
    if (_status == Copying)
        _timer.start();
}

void ProgressDialogWidget::onReMigrate() {
    if (_status != Failed)
        return;
    _status = Copying;
    // The failed copy's folders were deleted: none of them counts as complete any more.
    _complete = std::make_shared<FolderWalk::Complete>();
    // Bytes seen by the last walk count as the base, so pace measures only what the retry itself
    // writes.
    _baseBytes = _copied;
    _rateStartMs = _clock.elapsed();
    _nextSampleAt = 0;
    // The old speed is dropped so the view shows none until the retry's first walk.
    _speedText.clear();
    publish();
    if (_callbacks.onRetry)
        _callbacks.onRetry();
    if (_status == Copying)
        _timer.start();
}

void ProgressDialogWidget::tick() {
    if (_status != Copying) {
        _timer.stop();
        return;
    }
    // Skips while a walk is still running or before the spacing set by applySample has passed, so
    // at most one walk runs at a time.
    if (_sampling || _clock.elapsed() < _nextSampleAt)
        return;
    detach(sample(), this, QStringLiteral("copyItemCount"));
}

QCoro::Task<> ProgressDialogWidget::sample() {
    QPointer<ProgressDialogWidget> self(this);
    _sampling = true;
    const MigrationMeasure::TargetWalk measured =
        co_await MigrationMeasure::walkTarget(_targetPath, _sourceSubtrees, _complete);
    if (!self)
        co_return;
    // This thread's CPU for handling the result is added to the walk's own worker CPU.
    const double cpuStart = threadCpuSeconds();
    applySample(measured);
    _progressCpu += measured.cpuSeconds + (threadCpuSeconds() - cpuStart);
}

void ProgressDialogWidget::applySample(const MigrationMeasure::TargetWalk &measured) {
    _sampling = false;
    ++_samples;
    // The next walk waits long enough that walking stays a small share of the processor (its
    // CPU time, not its wall time, which mostly waits on a disk busy with the copy), and never
    // so long that the speed and the time left go stale.
    const qint64 wait = qint64(measured.cpuSeconds * 1000.0 * walkBudgetDivisor);
    _nextSampleAt = _clock.elapsed() + qBound(qint64(tickMs / 2), wait, qint64(maxSampleGapMs));
    // The spacing and _sampling are reset even for a failed walk or an ended copy, so ticks keep
    // working.
    if (_status != Copying || !measured.ok)
        return;
    _copied = measured.bytes;
    _copiedItems = measured.items;
    // Without measured totals, the expected size is _sizeGB in GiB.
    const double expected = _totalBytes > 0 ? double(_totalBytes) : _sizeGB * MigrationMeasure::GiB;
    const double seconds = double(_clock.elapsed() - _rateStartMs) / 1000.0;
    const MigrationMeasure::Pace pace = MigrationMeasure::pace(_copied, _baseBytes, expected, seconds);
    _progress = pace.progress;
    _speedText = pace.speedText;
    // With no new estimate, the last one stays on screen.
    if (pace.etaText)
        _etaText = *pace.etaText;
    publish();
}

void ProgressDialogWidget::copyEnded(int status) {
    _timer.stop();
    // After a success the question stays open; confirmKill ignores its answer once the status is
    // no longer Copying.
    if (_confirmId != 0 && status != Copied) {
        // The copy ended on its own while the member was asked whether to stop it.
        DialogHost::instance()->close(_confirmId);
        _confirmId = 0;
    }
    _status = status;
    if (status == Copied) {
        // Forced to full so the view shows 0 items left whatever the last walk saw.
        _progress = 1;
        _copiedItems = _totalItems;
    }
    publish();
    report(status);
}

void ProgressDialogWidget::onKill() {
    if (_status == Copying) {
        // A press while the question is already open is ignored.
        if (_confirmId != 0)
            return;
        detach(confirmKill(), this, QStringLiteral("stop confirmation"));
        return;
    }
    if (_status == Copied)
        return; // the success link is the way out
    // From Ready, Failed or Stopped: the report of Closed makes the owner restore the old path and
    // delete the new folder.
    _timer.stop();
    _status = Closed;
    close();
    report(Closed);
}

QCoro::Task<> ProgressDialogWidget::confirmKill() {
    // The id is kept so that a copy ending meanwhile closes the question.
    _confirmId = DialogHost::instance()->openAsk(ConfirmAsk{tr("killTitle"), tr("killContent")});
    const DialogAnswer answer = co_await DialogHost::instance()->answer(this, _confirmId);
    _confirmId = 0;
    // Declined, or the copy ended while asking: nothing is stopped.
    if (!answer.confirmed() || _status != Copying) // ended meanwhile: its end stands
        co_return;
    _timer.stop();
    // Written before the stopped copy's end is handled, so the attempt ends as stopped.
    FolderMoveUtils::setCopyFileStatus(QStringLiteral("cancel"));
    // The view closes first, so the stopped end later reaches onStatus with dialogId 0 and the
    // owner deletes this object.
    close();
    // Detached without a context, so the stop goes ahead even if this object is deleted.
    detach(NativeTool::stopCopy(), nullptr, QStringLiteral("stopCopy"));
}

void ProgressDialogWidget::onCloseApp() {
    // Only after a successful copy.
    if (_status != Copied)
        return;
    close();
    report(Restart);
}

void ProgressDialogWidget::publish() {
    // Emitted even with no view open, for readers of the getters.
    emit changed();
    if (_dialogId == 0)
        return;
    // Clamped at 0 because a walk can count more items than the old folder's total.
    const qint64 left = qMax<qint64>(0, _totalItems - _copiedItems);
    DialogHost::instance()->update(_dialogId,
                                   {{QStringLiteral("status"), _status},
                                    {QStringLiteral("progress"), _progress},
                                    {QStringLiteral("sizeGB"), QString::number(_sizeGB, 'f', 2)},
                                    {QStringLiteral("oldPath"), QDir::toNativeSeparators(_oldPath)},
                                    {QStringLiteral("targetPath"), QDir::toNativeSeparators(_targetPath)},
                                    {QStringLiteral("speedText"), _speedText},
                                    {QStringLiteral("etaText"), _etaText},
                                    {QStringLiteral("itemsLeft"), left}});
}
