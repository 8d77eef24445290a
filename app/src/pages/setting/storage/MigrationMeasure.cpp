/*
 * Runs folder walks of a migration's source and target on Qt's thread pool and awaits them as
 * coroutines, so the calling thread is not blocked during a walk. walkSource records the source's
 * totals and subtrees. checkCopy compares a target's totals with the source's. walkTarget measures
 * how far a copy has come, and pace turns its byte counts into progress, speed and remaining-time
 * texts. keep and holdsFor remember one source walk for one path.
 */
#include "pages/setting/storage/MigrationMeasure.h"

#include "pages/setting/storage/MigrationPaths.h"
#include "platform/ThreadCpu.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QtConcurrent>

namespace {

MigrationMeasure::SourceWalk walkSourceNow(QString source) {
    MigrationMeasure::SourceWalk walk;
    auto subtrees = std::make_shared<FolderWalk::Subtrees>();
    // The subtrees are handed on only when the walk succeeded; after a failed walk walk.subtrees
    // stays as default-constructed.
    walk.ok =
        FolderWalk::measure(source, FolderWalk::Detail::WithSizes, walk.totals, nullptr, subtrees.get());
    if (walk.ok)
        walk.subtrees = std::move(subtrees);
    return walk;
}

MigrationMeasure::CopyCheck checkCopyNow(FolderWalk::Totals from, QString target) {
    // CPU time of this worker thread only, taken around the walk.
    const double cpuStart = threadCpuSeconds();
    FolderWalk::Totals to;
    MigrationMeasure::CopyCheck check;
    const bool walked = FolderWalk::measure(target, FolderWalk::Detail::WithSizes, to, &check.detail);
    check.cpuSeconds = threadCpuSeconds() - cpuStart;
    // A failed walk returns at once, with whatever detail the walk wrote and without comparing.
    if (!walked)
        return check;
    // Equal only when files, folders and bytes all match. The detail lists target/source pairs,
    // for example "files 10/12 folders 3/3 bytes 900/1000".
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

MigrationMeasure::TargetWalk walkTargetNow(QString path, std::shared_ptr<const FolderWalk::Subtrees> source,
                                           std::shared_ptr<FolderWalk::Complete> complete) {
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuSeconds();
    MigrationMeasure::TargetWalk result;
    FolderWalk::Totals totals;
    // With both the source's subtrees and the completion record, measureCopy measures the copy
    // against them; otherwise a plain walk with sizes is taken.
    if (source && complete)
        result.ok = FolderWalk::measureCopy(path, *source, *complete, totals, nullptr);
    else
        result.ok = FolderWalk::measure(path, FolderWalk::Detail::WithSizes, totals, nullptr);
    result.bytes = totals.bytes;
    result.items = totals.files + totals.folders;
    result.elapsedMs = clock.elapsed();
    result.cpuSeconds = threadCpuSeconds() - cpuStart;
    return result;
}

} // namespace

QCoro::Task<MigrationMeasure::SourceWalk> MigrationMeasure::walkSource(QString source) {
    // The path goes to the worker as an argument of the call, and the coroutine resumes when the
    // future finishes.
    QFuture<SourceWalk> walking = QtConcurrent::run(&walkSourceNow, source);
    co_return co_await walking;
}

QCoro::Task<MigrationMeasure::CopyCheck> MigrationMeasure::checkCopy(FolderWalk::Totals from,
                                                                     QString target) {
    QFuture<CopyCheck> checking = QtConcurrent::run(&checkCopyNow, from, target);
    co_return co_await checking;
}

QCoro::Task<MigrationMeasure::TargetWalk>
MigrationMeasure::walkTarget(QString path, std::shared_ptr<const FolderWalk::Subtrees> source,
                             std::shared_ptr<FolderWalk::Complete> complete) {
    QFuture<TargetWalk> walking = QtConcurrent::run(&walkTargetNow, path, source, complete);
    co_return co_await walking;
}

MigrationMeasure::Pace MigrationMeasure::pace(quint64 copiedBytes, quint64 baseBytes, double expectedBytes,
                                              double seconds) {
    Pace pace;
    // Capped at 0.99, and 0 when expectedBytes is not positive. For example, 500 of 1000 bytes
    // gives 0.5 and 1200 of 1000 gives 0.99.
    pace.progress = expectedBytes > 0 ? qMin(0.99, double(copiedBytes) / expectedBytes) : 0.0;
    // The speed counts only bytes added beyond baseBytes. For example, copied 300 MiB, base 100
    // MiB and 100 s give 2.00 M/s, and with 1000 MiB expected the remaining 700 MiB take 350 s.
    const double added = double(copiedBytes > baseBytes ? copiedBytes - baseBytes : 0);
    if (seconds > 0 && added > 0) {
        const double rate = added / seconds; // bytes per second
        pace.speedText = QString::number(rate / MiB, 'f', 2) + QStringLiteral(" M/s");
        // The remaining bytes are clamped at 0 once the copy exceeds the expectation.
        pace.etaText = MigrationPaths::timeText(qMax(0.0, expectedBytes - double(copiedBytes)) / rate);
    } else {
        // Without elapsed time or added bytes no rate exists, and etaText is left as it was.
        pace.speedText = QStringLiteral("0.00 M/s");
    }
    return pace;
}

QString MigrationMeasure::movedSize(double sizeGB) {
    // Below 5 GB the text is "0KB"; for example, 7.5 gives "7.50GB".
    return sizeGB >= 5 ? QString::number(sizeGB, 'f', 2) + QStringLiteral("GB") : QStringLiteral("0KB");
}

void MigrationMeasure::keep(const QString &path, const SourceWalk &walk, bool whileStopped) {
    _path = path;
    // A failed walk keeps no totals, so holdsFor is false for it.
    _totals = walk.ok ? std::optional<FolderWalk::Totals>(walk.totals) : std::nullopt;
    _subtrees = walk.subtrees;
    _whileStopped = whileStopped;
}

bool MigrationMeasure::holdsFor(const QString &path) const {
    // True only when totals were kept, the walk was taken while stopped, and samePath matches the
    // two paths.
    return _totals && _whileStopped && MigrationPaths::samePath(_path, path);
}
