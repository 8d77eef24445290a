#pragma once

#include "logs/LogEntries.h"
#include "logs/LogEntryFilter.h"
#include "pages/logs/LogEntriesModel.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

// The state of the logs page: the log files of the log directory (the engine's edge.log first,
// then the client's daily files, newest first), the chosen one, and its entries newest first
// as far as the text and level filters let them through. Reading and filtering run on
// workers; when the member picks files or types faster than they finish, only the last
// request is shown. A file whose lines are not all well-formed entries still shows: every
// entry that can be read, and each other line as it is (counted in `unreadable`).
class StatePageLogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString logDir READ logDir NOTIFY filesChanged)
    // Full paths, in display order.
    Q_PROPERTY(QStringList logFiles READ logFiles NOTIFY filesChanged)
    // The file names of logFiles (the last path component).
    Q_PROPERTY(QStringList fileNames READ fileNames NOTIFY filesChanged)
    // True once the directory has been listed.
    Q_PROPERTY(bool listed READ listed NOTIFY filesChanged)
    // The index of the chosen file in logFiles.
    Q_PROPERTY(int selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(LogEntriesModel *entries READ entries CONSTANT)
    // A read or a filter is running.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The entries of the chosen file before filtering, and how many of its lines are not
    // well-formed entries.
    Q_PROPERTY(int fileEntryCount READ fileEntryCount NOTIFY entriesChanged)
    Q_PROPERTY(int unreadable READ unreadable NOTIFY entriesChanged)
    Q_PROPERTY(QString textFilter READ textFilter WRITE setTextFilter NOTIFY filterChanged)
    // One of LogEntryFilter::Level: 0 all, 1 info, 2 warning, 3 error.
    Q_PROPERTY(int levelFilter READ levelFilter WRITE setLevelFilter NOTIFY filterChanged)
public:
    explicit StatePageLogs(QObject *parent = nullptr);
    ~StatePageLogs() override;

    // The paths that name log files: ending in a date "dddd-dd-dd" or in ".log", in their order.
    static QStringList filterLogFiles(const QStringList &paths);
    // Display order: a path holding "edge.log" first, then by file name descending.
    static QStringList sortLogFiles(QStringList paths);

    // Lists the log directory and shows its first file (the last request wins).
    Q_INVOKABLE void loadLogFiles();
    // Reads the file at `index` of logFiles and shows it.
    Q_INVOKABLE void loadLogFile(int index);
    // Lists the folder again and reads the chosen file again (edge.log when it went away).
    Q_INVOKABLE void refresh();
    // Shows the log directory in the system's file browser.
    Q_INVOKABLE bool openLogFolder();

    // The same steps, awaitable; each completes when its result is shown or superseded.
    QCoro::Task<> loadLogFilesTask(QString keep = QString());
    QCoro::Task<> loadLogFileTask(int index);
    QCoro::Task<> applyFilterTask();

    QString logDir() const { return _logDir; }
    QStringList logFiles() const { return _logFiles; }
    QStringList fileNames() const;
    bool listed() const { return _listed; }
    int selection() const { return _selection; }
    LogEntriesModel *entries() const { return _model; }
    bool loading() const { return _loading; }
    int fileEntryCount() const { return int(_fileEntries.size()); }
    int unreadable() const { return int(_fileEntries.unreadable()); }
    QString textFilter() const { return _filter.text; }
    void setTextFilter(const QString &text);
    int levelFilter() const { return int(_filter.level); }
    void setLevelFilter(int level);

    // The log directory (LogManager::getLogDir unless set, for tests and tools).
    void setLogDirectory(QString dir) { _dirOverride = std::move(dir); }

signals:
    void filesChanged();
    void selectionChanged();
    void loadingChanged();
    void entriesChanged();
    void filterChanged();

private:
    // A new request: the running one's result will be dropped and its filter stopped.
    quint64 begin();
    void finish(quint64 request);
    void show(quint64 request, LogEntries entries, std::vector<qsizetype> rows, bool filtered);
    static QCoro::Task<std::vector<qsizetype>> filterOnWorker(LogEntries entries, LogEntryFilter filter,
                                                              std::shared_ptr<std::atomic<bool>> stop);

    QString _dirOverride;
    QString _logDir;
    QStringList _logFiles;
    bool _listed = false;
    int _selection = 0;
    LogEntriesModel *_model;
    LogEntries _fileEntries;
    QString _shownPath; // the file whose entries _fileEntries holds
    LogEntryFilter _filter;
    bool _loading = false;
    quint64 _request = 0;
    std::shared_ptr<std::atomic<bool>> _stop;
};
