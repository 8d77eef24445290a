/*
 * Drives the logs page. Each task calls begin, which raises the previous request's stop flag and
 * bumps a request counter, then rechecks both the object's life and that counter after every await
 * so only the newest request reaches show. Listing and filtering run through QtConcurrent, reading
 * goes through LogManager, and show keeps the unfiltered entries in _fileEntries so a filter
 * change can refilter without rereading. finish clears loading only for the current request.
 */
#include "pages/logs/StatePageLogs.h"

#include "core/Detach.h"
#include "kit/UrlLauncher.h"
#include "logs/LogManager.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>

namespace {

QString fileName(const QString &path) {
    return QFileInfo(path).fileName();
}

// The full paths of the files in `dir` (not its sub-folders); empty when it cannot be listed.
QStringList listFiles(const QString &dir) {
    QStringList paths;
    const QDir folder(dir);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        paths << folder.filePath(name);
    return paths;
}

} // namespace

StatePageLogs::StatePageLogs(QObject *parent) : QObject(parent), _model(new LogEntriesModel(this)) {}

// Lets a filter still running on a worker stop after this object is gone; the flag is shared, so
// the worker keeps it alive.
StatePageLogs::~StatePageLogs() {
    if (_stop)
        _stop->store(true);
}

QStringList StatePageLogs::filterLogFiles(const QStringList &paths) {
    // Anchored at the end of the full path: app.log matches, app.log.1 does not.
    static const QRegularExpression logFile(QStringLiteral("(\\d{4}-\\d{2}-\\d{2}|\\.log)$"));
    QStringList kept;
    for (const QString &path : paths)
        if (logFile.match(path).hasMatch())
            kept << path;
    return kept;
}

QStringList StatePageLogs::sortLogFiles(QStringList paths) {
    const QString edge = QStringLiteral("edge.log");
    // Stable, so paths with equal names keep their input order. Descending names put later
    // suffixes first, e.g. b.log before a.log.
    std::stable_sort(paths.begin(), paths.end(), [&edge](const QString &a, const QString &b) {
        const QString nameA = fileName(a);
        const QString nameB = fileName(b);
        const bool edgeA = nameA.contains(edge);
        const bool edgeB = nameB.contains(edge);
        if (edgeA != edgeB)
            return edgeA;
        return nameA.compare(nameB) > 0;
    });
    return paths;
}

QStringList StatePageLogs::fileNames() const {
    QStringList names;
    names.reserve(_logFiles.size());
    for (const QString &path : _logFiles)
        names << fileName(path);
    return names;
}

quint64 StatePageLogs::begin() {
    if (_stop)
        _stop->store(true);
    _stop = std::make_shared<std::atomic<bool>>(false);
    if (!_loading) {
        _loading = true;
        emit loadingChanged();
    }
    return ++_request;
}

// A stale request never clears loading, since a newer one is still running.
void StatePageLogs::finish(quint64 request) {
    if (request != _request || !_loading)
        return;
    _loading = false;
    emit loadingChanged();
}

void StatePageLogs::show(quint64 request, LogEntries entries, std::vector<qsizetype> rows, bool filtered) {
    // Copied before the move so refiltering can reuse the file's entries.
    _fileEntries = entries;
    _model->setEntries(std::move(entries),
                       filtered ? std::make_shared<const std::vector<qsizetype>>(std::move(rows)) : nullptr);
    emit entriesChanged();
    finish(request);
}

QCoro::Task<std::vector<qsizetype>> StatePageLogs::filterOnWorker(LogEntries entries, LogEntryFilter filter,
                                                                  std::shared_ptr<std::atomic<bool>> stop) {
    QFuture<std::vector<qsizetype>> work =
        QtConcurrent::run([](LogEntries all, LogEntryFilter by,
                             std::shared_ptr<std::atomic<bool>> halt) { return by.apply(all, halt.get()); },
                          std::move(entries), std::move(filter), std::move(stop));
    co_return co_await work;
}

QCoro::Task<> StatePageLogs::loadLogFilesTask(QString keep) {
    const quint64 request = begin();
    QPointer<StatePageLogs> self(this);
    const QString dir = _dirOverride.isEmpty() ? LogManager::getLogDir() : _dirOverride;
    QFuture<QStringList> listing = QtConcurrent::run(listFiles, dir);
    const QStringList paths = co_await listing;
    if (!self || request != _request)
        co_return;
    // Empty when the folder does not exist, and openLogFolder then receives that empty path.
    _logDir = QFileInfo(dir).isDir() ? dir : QString();
    _logFiles = sortLogFiles(filterLogFiles(paths));
    _listed = true;
    emit filesChanged();
    // indexOf gives -1 when keep is absent or empty, so the first file is chosen.
    const int index = std::max(0, int(_logFiles.indexOf(keep)));
    if (_logFiles.isEmpty()) {
        if (_selection != 0) {
            _selection = 0;
            emit selectionChanged();
        }
        _shownPath.clear();
        show(request, LogEntries(), {}, false);
        co_return;
    }
    // loadLogFileTask calls begin again, which outdates the listing's request; loading is then
    // cleared by the file's request.
    co_await loadLogFileTask(index);
}

QCoro::Task<> StatePageLogs::loadLogFileTask(int index) {
    // Returns before begin, so an out-of-range index leaves any running request and loading
    // untouched.
    if (index < 0 || index >= _logFiles.size())
        co_return;
    const quint64 request = begin();
    if (_selection != index) {
        _selection = index;
        emit selectionChanged();
    }
    QPointer<StatePageLogs> self(this);
    const QString path = _logFiles.at(index);
    const LogEntryFilter filter = _filter;
    // Captured before awaiting: a later begin sets this same flag and replaces _stop, so the
    // worker sees the stop of its own request.
    const std::shared_ptr<std::atomic<bool>> stop = _stop;
    LogEntries entries = co_await LogManager::readLogEntriesLenient(path);
    if (!self || request != _request)
        co_return;
    std::vector<qsizetype> rows;
    const bool filtered = !filter.isEmpty();
    if (filtered) {
        rows = co_await filterOnWorker(entries, filter, stop);
        if (!self || request != _request)
            co_return;
    }
    // Set only when a read is shown, so applyFilterTask can tell whether _fileEntries matches the
    // selection.
    _shownPath = path;
    show(request, std::move(entries), std::move(rows), filtered);
}

QCoro::Task<> StatePageLogs::applyFilterTask() {
    if (_logFiles.isEmpty())
        co_return;
    // Reloading reads with the current _filter, so the new filter is still applied.
    if (_shownPath != _logFiles.value(_selection)) { // the chosen file is still being read
        co_await loadLogFileTask(_selection);
        co_return;
    }
    const quint64 request = begin();
    QPointer<StatePageLogs> self(this);
    const LogEntryFilter filter = _filter;
    std::vector<qsizetype> rows;
    if (!filter.isEmpty()) {
        rows = co_await filterOnWorker(_fileEntries, filter, _stop);
        if (!self || request != _request)
            co_return;
    }
    // With an empty filter, rows stay empty and filtered is false, so the model shows every entry.
    show(request, _fileEntries, std::move(rows), !filter.isEmpty());
}

void StatePageLogs::loadLogFiles() {
    detach(loadLogFilesTask(), this, QStringLiteral("loadLogFiles"));
}

void StatePageLogs::loadLogFile(int index) {
    detach(loadLogFileTask(index), this, QStringLiteral("loadLogFile"));
}

void StatePageLogs::refresh() {
    // Passes the chosen path as keep. If that file is gone, index 0 is chosen, which is edge.log
    // when present.
    detach(loadLogFilesTask(_logFiles.value(_selection)), this, QStringLiteral("refresh logs"));
}

bool StatePageLogs::openLogFolder() {
    return UrlLauncher::openFolder(_logDir);
}

void StatePageLogs::setTextFilter(const QString &text) {
    if (text == _filter.text)
        return;
    _filter.text = text;
    emit filterChanged();
    detach(applyFilterTask(), this, QStringLiteral("filter logs"));
}

void StatePageLogs::setLevelFilter(int level) {
    // Out-of-range values are clamped, e.g. 7 becomes 3 and -1 becomes 0.
    const auto wanted = LogEntryFilter::Level(std::clamp(level, 0, 3));
    if (wanted == _filter.level)
        return;
    _filter.level = wanted;
    emit filterChanged();
    detach(applyFilterTask(), this, QStringLiteral("filter logs"));
}
