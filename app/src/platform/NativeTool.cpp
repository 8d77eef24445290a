/*
 * Folder, disk and copy operations that the pages await. Blocking work such as measuring a tree,
 * removing one or querying volumes runs through QtConcurrent::run on a free function that returns
 * a small result struct, so both the error and the value cross the thread. The coroutine awaits
 * that future and turns the struct into the value the page expects, logging through PlatformLog on
 * failure. The copy is a child process. copyFile records it in copyFileProcess and sets
 * _copyStarted, and stopCopy reads both.
 */
#include "platform/NativeTool.h"

#include "platform/FolderMoveUtils.h"
#include "platform/FolderWalk.h"
#include "platform/PlatformLog.h"
#include "platform/ToFixedTwo.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtConcurrent>

#include <chrono>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

// QPointer clears itself when the process object is deleted after a copy ends, so stopCopy never
// touches a freed QProcess.
QPointer<QProcess> NativeTool::copyFileProcess;
// Once set it stays true, which lets stopCopy tell "never started" apart from "already finished".
bool NativeTool::_copyStarted = false;

namespace {

// Bytes per gigabyte (2^30): 5368709120 bytes divide to 5.0.
constexpr double kGiB = 1073741824.0;

// The results are returned by value from the worker thread, so nothing is shared with the awaiting
// coroutine.
struct SizeResult {
    bool ok = false;
    quint64 bytes = 0;
    QString error;
};

// Runs on a worker thread. bytes holds whatever the walk totalled, even when ok is false.
SizeResult measureBytes(QString path) {
    SizeResult result;
    FolderWalk::Totals totals;
    result.ok = FolderWalk::measure(path, FolderWalk::Detail::WithSizes, totals, &result.error);
    result.bytes = totals.bytes;
    return result;
}

struct RemoveResult {
    FolderWalk::Removal removal = FolderWalk::Removal::Failed;
    QString error;
};

// Only Removal::Failed is treated as an error by the caller. Any other removal value counts as
// success.
RemoveResult removeFolder(QString path) {
    RemoveResult result;
    result.removal = FolderWalk::removeTree(path, &result.error);
    return result;
}

struct SpaceResult {
    bool ok = false;
    quint64 available = 0;
    quint64 total = 0;
    QString error;
};

// The nearest folder of path that exists: a folder about to be created lies on the volume
// of its parent.
QString nearestExisting(const QString &path) {
    // The path is walked upward until something exists. For "/data/new/sub" where only "/data"
    // exists, the result is "/data". At the root the parent equals the current path, and the loop
    // stops there even if the root is missing.
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(current)) {
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    return current;
}

SpaceResult querySpace(QString path) {
    SpaceResult result;
    // An empty path asks for the sum over all mounted volumes instead of a single one.
    if (path.isEmpty()) {
        QSet<QByteArray> seen;
        for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
            if (!volume.isValid() || !volume.isReady())
                continue;
#ifndef Q_OS_WIN
            // Real disks only, each once (not the in-memory and kernel file systems).
            if (!volume.device().startsWith("/dev/") || seen.contains(volume.device()))
                continue;
#endif
            // The device is remembered so a device mounted at several points is counted once. The
            // check that uses this runs only outside Windows.
            seen.insert(volume.device());
            result.available += quint64(volume.bytesAvailable());
            result.total += quint64(volume.bytesTotal());
        }
        // This reports ok even when no volume qualified, in which case both sums are 0.
        result.ok = true;
        return result;
    }
    const QStorageInfo volume(nearestExisting(path));
    if (!volume.isValid() || !volume.isReady()) {
        result.error = QStringLiteral("no volume holds ") + path;
        return result;
    }
    result.ok = true;
    // Negative sizes reported by QStorageInfo are clamped to 0 before the unsigned cast.
    result.available = quint64(qMax<qint64>(0, volume.bytesAvailable()));
    result.total = quint64(qMax<qint64>(0, volume.bytesTotal()));
    return result;
}

} // namespace

// On Windows the name is joined to the system folder, and the bare name is returned only when the
// folder path does not fit in the buffer. Elsewhere /usr/bin and /bin are searched before PATH. An
// empty result makes the later process start fail with an error string.
QString NativeTool::_systemProgram(const QString &name) {
#ifdef Q_OS_WIN
    // From the system folder, never from the working directory.
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return QDir(QString::fromWCharArray(buffer, int(length))).filePath(name);
    return name;
#else
    const QString found =
        QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
#endif
}

// Example for "gb": 536870912 bytes is 0.5, which is raised to 2.0. 5368709120 bytes is returned
// as 5.0. Any read error returns 0.0, whatever the format.
QCoro::Task<double> NativeTool::getFolderSize(QString path, QString format) {
    QFuture<SizeResult> future = QtConcurrent::run(&measureBytes, path);
    const SizeResult result = co_await future;
    if (!result.ok) {
        const QString line = QStringLiteral("getFolderSize:出错: ") + result.error;
        PlatformLog::appLog(line);
        qDebug().noquote() << line;
        co_return 0.0;
    }
    // Format names are compared exactly and case-sensitively, so "GB" falls to the plain gigabyte
    // branch.
    if (format == QLatin1String("bytes"))
        co_return double(result.bytes);
    const double gigabytes = toFixedTwo(double(result.bytes) / kGiB);
    if (format == QLatin1String("gb") && gigabytes <= 2.0)
        co_return 2.0;
    co_return gigabytes;
}

QCoro::Task<QMap<QString, double>> NativeTool::getDiskSpace(QString path) {
    PlatformLog::appLog(QStringLiteral("getDiskSpace=") + path);
    // A volume that hangs (a lost network drive) must not hold up the window.
    QFuture<SpaceResult> future = QtConcurrent::run(&querySpace, path);
    const SpaceResult space = co_await future;
    // A failed lookup still returns both keys, each 0.0, so callers can read them without
    // checking.
    if (!space.ok) {
        qDebug().noquote() << QStringLiteral("Error: ") + space.error;
        co_return QMap<QString, double>{{QStringLiteral("Available"), 0.0},
                                        {QStringLiteral("TotalSpace"), 0.0}};
    }
    // The unrounded value is logged beside the rounded one, which shows what toFixedTwo changed.
    const double freeGb = double(space.available) / kGiB;
    const double available = toFixedTwo(freeGb);
    const double total = toFixedTwo(double(space.total) / kGiB);
    PlatformLog::appLog(QStringLiteral("getDiskSpace=") + shortestDecimalText(freeGb) +
                        QStringLiteral("===") + shortestDecimalText(available));
    co_return QMap<QString, double>{{QStringLiteral("Available"), available},
                                    {QStringLiteral("TotalSpace"), total}};
}

QCoro::Task<double> NativeTool::getMaxEnabledDiskSize(QString path) {
    const QMap<QString, double> space = co_await getDiskSpace(path);
    co_return space.value(QStringLiteral("Available"), 0.0);
}

// Every failure returns a string rather than throwing. An empty or blank source returns "kill"
// before any process is created.
QCoro::Task<QString> NativeTool::copyFile(QString source, QString target) {
    if (source.trimmed().isEmpty()) {
        // An empty source would name the root of the disk ("\\" or "/."): nothing is copied.
        PlatformLog::appLog(QStringLiteral("copyFile=error: no source folder given"));
        co_return QStringLiteral("kill");
    }
    QString program;
    QStringList arguments;
#ifdef Q_OS_WIN
    QString from = QDir::toNativeSeparators(source);
    // The trailing separator marks the source as a folder for xcopy.
    if (!from.endsWith(QLatin1Char('\\')))
        from += QLatin1Char('\\');
    program = _systemProgram(QStringLiteral("xcopy.exe"));
    arguments = {QStringLiteral("/s"),
                 QStringLiteral("/e"),
                 QStringLiteral("/i"),
                 QStringLiteral("/c"),
                 QStringLiteral("/y"),
                 from,
                 QDir::toNativeSeparators(target)};
#else
    // "source/." copies what the folder holds into target, whether target exists or not.
    // cp -R copies links as links: nothing outside the folder is followed.
    program = _systemProgram(QStringLiteral("cp"));
    // "--" ends option parsing, so a source or target starting with "-" is taken as a path.
    arguments = {QStringLiteral("-R"), QStringLiteral("--"), source + QStringLiteral("/."), target};
    // mkpath also creates missing parent folders of target, which cp would not create.
    if (!target.isEmpty())
        QDir().mkpath(target);
#endif
    // The process is parented to the application so it outlives this coroutine frame. It is
    // released with deleteLater on every path.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // The copy never outlives the program: a client killed mid-copy takes it along, so the
    // clean-up at the next start does not race a copy still writing.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    // The process is stored before starting so stopCopy can reach it at once. A later copy
    // replaces the pointer.
    copyFileProcess = process;
    _copyStarted = true;

    // A timeout of -1 means starting is awaited with no time limit.
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, std::chrono::milliseconds(-1));
    if (!started) {
        const QString error = process->errorString();
        process->deleteLater();
        PlatformLog::appLog(QStringLiteral("copyFile=error: ") + error);
        co_return QStringLiteral("copyFile:error：") + error;
    }
    // A copy that has already ended would never emit finished again, so waiting on it would hang.
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process, &QProcess::finished);
    // A copy ended by stopCopy's kill is not a normal exit, so it yields "kill".
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    co_return ok ? QStringLiteral("ok") : QStringLiteral("kill");
}

// Returns "ok" also when the last copy has already ended or its object is gone. Only a copy still
// running is killed.
QCoro::Task<QString> NativeTool::stopCopy() {
    if (!_copyStarted)
        co_return QStringLiteral("：no copy has been started");
    if (copyFileProcess && copyFileProcess->state() != QProcess::NotRunning)
        copyFileProcess->kill();
    co_return QStringLiteral("ok");
}

// Returns 3 for Removal::Failed and 0 for every other outcome.
QCoro::Task<int> NativeTool::_deleteFolder(QString path, QString errorPrefix) {
    QFuture<RemoveResult> future = QtConcurrent::run(&removeFolder, path);
    const RemoveResult result = co_await future;
    if (result.removal == FolderWalk::Removal::Failed) {
        qDebug().noquote() << errorPrefix + result.error;
        co_return 3;
    }
    co_return 0;
}

QCoro::Task<int> NativeTool::deleteFile(QString path) {
    qDebug().noquote() << QStringLiteral("删除文件：：") + path;
    // deleteFile and deleteFile2 differ only in this debug line and in their error prefix.
    const int code = co_await _deleteFolder(path, QStringLiteral("deleteFile:error:"));
    co_return code;
}

QCoro::Task<int> NativeTool::deleteFile2(QString path) {
    const int code = co_await _deleteFolder(path, QStringLiteral("deleteFile2:error:"));
    co_return code;
}

// The count comes straight from FolderMoveUtils::countItems, with no conversion here.
QCoro::Task<int> NativeTool::findFile(QString path) {
    const int count = co_await FolderMoveUtils::countItems(path);
    co_return count;
}
