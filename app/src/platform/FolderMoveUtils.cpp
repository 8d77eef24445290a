/*
 * Keeps the storage-migration status entry "copyFileStatus" and runs the slow folder work. The
 * entry is read and written through a replaceable pair of callbacks. Until setStatusStore supplies
 * them, it lives in a process-wide in-memory table. Path resolving and item counting run on a
 * QtConcurrent worker and are awaited as coroutines. moveFolder and copyFolder translate the
 * result word of NativeTool::copyFile into the status entry: "kill" becomes "cancel" when a cancel
 * was already recorded.
 */
#include "platform/FolderMoveUtils.h"

#include "platform/FolderWalk.h"
#include "platform/NativeTool.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

namespace {

const QString kCopyFileStatus = QStringLiteral("copyFileStatus");

// Function-local static with both callbacks empty until setStatusStore fills them; while getString
// or setString is empty, the matching accessor falls back to memoryStore.
FolderMoveUtils::StatusStore &store() {
    static FolderMoveUtils::StatusStore current;
    return current;
}

QHash<QString, QString> &memoryStore() {
    static QHash<QString, QString> values;
    return values;
}

int countBelow(QString folder) {
    FolderWalk::Totals totals;
    if (!FolderWalk::measure(folder, FolderWalk::Detail::CountOnly, totals, nullptr))
        return 0;
    const qint64 count = totals.files + totals.folders;
    // The sum is 64-bit; anything above INT_MAX is clamped to INT_MAX rather than wrapping to a
    // negative count.
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(count);
}

QString realPath(QString path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when the path does not exist. The cleaned path is then used
    // instead, and an empty path stays empty.
    if (canonical.isEmpty())
        return path.isEmpty() ? path : QDir::toNativeSeparators(QDir::cleanPath(path));
    return QDir::toNativeSeparators(canonical);
}

} // namespace

void FolderMoveUtils::setStatusStore(StatusStore value) {
    store() = std::move(value);
}

QString FolderMoveUtils::copyFileStatus() {
    if (store().getString)
        return store().getString(kCopyFileStatus);
    return memoryStore().value(kCopyFileStatus);
}

void FolderMoveUtils::setCopyFileStatus(const QString &value) {
    if (store().setString)
        store().setString(kCopyFileStatus, value);
    else
        memoryStore().insert(kCopyFileStatus, value);
}

QCoro::Task<QString> FolderMoveUtils::_getRealPath(QString path) {
    // Resolving may touch slow or network drives: off the event loop.
    QFuture<QString> future = QtConcurrent::run(&realPath, path);
    QString resolved = co_await future;
    co_return resolved;
}

QCoro::Task<QString> FolderMoveUtils::moveFolder(QString source, QString target) {
    const QString result = co_await copyFolder(source, target);
    if (result == QLatin1String("ok"))
        setCopyFileStatus(QStringLiteral("ok"));
    co_return result;
}

QCoro::Task<QString> FolderMoveUtils::copyFolder(QString source, QString target) {
    const QString result = co_await NativeTool::copyFile(source, target);
    if (result == QLatin1String("kill")) {
        // A "kill" result after a recorded "cancel" means the stop was asked for, so the caller
        // gets "cancel" instead of "kill".
        if (copyFileStatus() == QLatin1String("cancel")) {
            setCopyFileStatus(QStringLiteral("cancel"));
            co_return QStringLiteral("cancel");
        }
        setCopyFileStatus(QStringLiteral("kill"));
        co_return result;
    }
    co_return result;
}

QCoro::Task<int> FolderMoveUtils::countItems(QString folder) {
    QFuture<int> future = QtConcurrent::run(&countBelow, folder);
    const int count = co_await future;
    co_return count;
}
