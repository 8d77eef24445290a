#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the storage pane shows: the size entry with its range, the storage path, the used
// capacity, the release and its countdown, and the migration records. Setters notify only on
// change; the logic (PageSettingStorageLogic) writes them, the view reads them.
class PageSettingStorageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The storage pane's logic makes its state.")
    // the size entry (whole gigabytes, digits only)
    Q_PROPERTY(QString sizeText READ sizeText WRITE setSizeText NOTIFY sizeTextChanged)
    // the storage path as text, compared with a newly chosen folder
    Q_PROPERTY(QString pathText READ pathText WRITE setPathText NOTIFY pathTextChanged)
    // the size entry of the free-up dialog (whole gigabytes)
    Q_PROPERTY(QString releaseText READ releaseText WRITE setReleaseText NOTIFY releaseTextChanged)
    // the grey hint of the empty size entry: the allowed range
    Q_PROPERTY(QString sizeHint READ sizeHint WRITE setSizeHint NOTIFY sizeHintChanged)
    // the storage path shown on the pane
    Q_PROPERTY(QString currentPath READ currentPath WRITE setCurrentPath NOTIFY currentPathChanged)
    // Storage.StorageGB as last read from the configuration
    Q_PROPERTY(qint64 configuredGB READ configuredGB WRITE setConfiguredGB NOTIFY configuredGBChanged)
    // upper bound of the size entry
    Q_PROPERTY(double maxGB READ maxGB WRITE setMaxGB NOTIFY maxGBChanged)
    // size of the storage folder: the used capacity, never below 2 (the bounds of the entries)
    Q_PROPERTY(double usedGB READ usedGB WRITE setUsedGB NOTIFY usedGBChanged)
    // true until the first reading of the folder size has finished
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    // configuredGB as text: the available storage space
    Q_PROPERTY(QString configuredGBText READ configuredGBText WRITE setConfiguredGBText NOTIFY
                   configuredGBTextChanged)
    // 0: no release under way; 1: a release was requested and is not finished
    Q_PROPERTY(int releaseState READ releaseState WRITE setReleaseState NOTIFY releaseStateChanged)
    // the pane shows the migration records instead of the settings
    Q_PROPERTY(bool showHistory READ showHistory WRITE setShowHistory NOTIFY showHistoryChanged)
    // the migration records, newest first (maps of TableHistory's fields)
    Q_PROPERTY(QVariantList historyList READ historyList WRITE setHistoryList NOTIFY historyListChanged)
    // what the release poll last found: ["online"], an engine message, ["ok"], or [hours, minutes, seconds]
    Q_PROPERTY(QStringList releaseCountdown READ releaseCountdown WRITE setReleaseCountdown NOTIFY
                   releaseCountdownChanged)
    // the engine's next-release time, seconds since 1970-01-01 UTC
    Q_PROPERTY(qint64 nextTime READ nextTime WRITE setNextTime NOTIFY nextTimeChanged)
    // the free-up dialog is shown
    Q_PROPERTY(bool freeDialogOpen READ freeDialogOpen WRITE setFreeDialogOpen NOTIFY freeDialogOpenChanged)
    // The used capacity shown, in its shortest decimal form (12.34, 0.02): the folder's size as
    // measured, also below 2, so that a release on a node holding little shows what it freed.
    Q_PROPERTY(QString usedGBText READ usedGBText NOTIFY usedGBChanged)
public:
    explicit PageSettingStorageState(QObject *parent = nullptr) : QObject(parent) {}

    QString usedGBText() const;

    QString sizeText() const { return _sizeText; }
    QString pathText() const { return _pathText; }
    QString releaseText() const { return _releaseText; }
    QString sizeHint() const { return _sizeHint; }
    QString currentPath() const { return _currentPath; }
    qint64 configuredGB() const { return _configuredGB; }
    double maxGB() const { return _maxGB; }
    double usedGB() const { return _usedGB; }
    bool isLoading() const { return _isLoading; }
    QString configuredGBText() const { return _configuredGBText; }
    int releaseState() const { return _releaseState; }
    bool showHistory() const { return _showHistory; }
    QVariantList historyList() const { return _historyList; }
    QStringList releaseCountdown() const { return _releaseCountdown; }
    qint64 nextTime() const { return _nextTime; }
    bool freeDialogOpen() const { return _freeDialogOpen; }
    void setSizeText(const QString &value);
    void setPathText(const QString &value);
    void setReleaseText(const QString &value);
    void setSizeHint(const QString &value);
    void setCurrentPath(const QString &value);
    void setConfiguredGB(qint64 value);
    void setMaxGB(double value);
    // Sets the used capacity, shown and bounding alike.
    void setUsedGB(double value);
    // Sets the used capacity from a measurement in gigabytes: shown as it is, bounding the
    // entries as at least 2.
    void setMeasuredGB(double gigabytes);
    void setIsLoading(bool value);
    void setConfiguredGBText(const QString &value);
    void setReleaseState(int value);
    void setShowHistory(bool value);
    void setHistoryList(const QVariantList &value);
    void setReleaseCountdown(const QStringList &value);
    void setNextTime(qint64 value);
    void setFreeDialogOpen(bool value);

signals:
    void sizeTextChanged();
    void pathTextChanged();
    void releaseTextChanged();
    void sizeHintChanged();
    void currentPathChanged();
    void configuredGBChanged();
    void maxGBChanged();
    void usedGBChanged();
    void isLoadingChanged();
    void configuredGBTextChanged();
    void releaseStateChanged();
    void showHistoryChanged();
    void historyListChanged();
    void releaseCountdownChanged();
    void nextTimeChanged();
    void freeDialogOpenChanged();

private:
    QString _sizeText;
    QString _pathText;
    QString _releaseText;
    QString _sizeHint = QStringLiteral("0");
    QString _currentPath;
    qint64 _configuredGB = 0;
    double _maxGB = 2.0;
    double _usedGB = 0.0;
    double _shownGB = 0.0;
    bool _isLoading = true;
    QString _configuredGBText;
    int _releaseState = 0;
    bool _showHistory = false;
    QVariantList _historyList;
    QStringList _releaseCountdown;
    qint64 _nextTime = 0;
    bool _freeDialogOpen = false;
};
