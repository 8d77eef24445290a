#pragma once

#include "bridge/EngineReply.h"
#include "pages/setting/storage/PageSettingStorageState.h"
#include "services/PageLogic.h"
#include "services/StorageSettingsTimers.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DaemonBridge;

// The storage pane: how much disk the node contributes (Storage.StorageGB), where its data lives
// (the "Change" button hands over to StorageMigration), how much of it the node uses, and the
// release of part of it through the engine, once a day, with the countdown to the next one.
//
// Registered for the run the first time the pane is built, also as the StorageSettingsTimers
// that the settings page and the rail refresh and stop. The daemon bridge is the run's
// (BridgeMgr::dBridge), read at each use; its running and online flags decide what the node
// allows.
class PageSettingStorageLogic : public PageLogic<PageSettingStorageState>, public StorageSettingsTimers {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PageSettingStorageState *pageState READ pageState CONSTANT)
public:
    using NextStep = std::function<QCoro::Task<>()>;

    explicit PageSettingStorageLogic(QObject *parent);
    ~PageSettingStorageLogic() override;

    static PageSettingStorageLogic *create(QQmlEngine *, QJSEngine *) {
        return registeredPageLogic<PageSettingStorageLogic>();
    }

    // The pane's view, kept on every build: while it exists the pane is shown, and the
    // continuation of a node action runs only then.
    Q_INVOKABLE void setContext(QObject *view);
    // The view was built: loads the pane the first time.
    Q_INVOKABLE void onReady();
    bool isReady() const { return _ready; }
    QCoro::Task<> _setData();
    // historyList from the migration-history store.
    void upData();
    // maxGB, sizeHint and configuredGBText for the volume of `path`; false for "".
    QCoro::Task<bool> _refreshLeftDiskSize(QString path);
    void _getMaxRemainingStorageSpace();

    // The member typed into the size entry: keeps digits only without leading zeros ("007" is
    // "7", "0" is "") and checks the entry 2 seconds later.
    Q_INVOKABLE void editSize(const QString &text);
    // The delayed check of the size entry: the bounds with their tips.
    void inputHandle();
    // "Save".
    Q_INVOKABLE void onChangeStorage();
    QCoro::Task<> onChangeStrange2();
    // Sets and writes the storage size: the change of onChangeStrange2's action on the node.
    QCoro::Task<bool> _writeSize(qint64 size);
    QCoro::Task<> upDataStorage();

    // StorageSettingsTimers: the rail and the settings menu.
    void upDataFolderSize() override;
    QCoro::Task<> upDataFolderSizeTask();
    void stop() override;
    // Starts the 500 ms poll of the next-release time.
    void stateFreeUpDiskResp() override;
    QCoro::Task<> _stateFreeUpDiskResp2();

    // The release button.
    Q_INVOKABLE void onFreeUpSpace();
    void _onShowFreeDialog();
    // After the node was started for a release: the dialog, when the engine allows one now.
    QCoro::Task<> _showFreeDialogWhenAllowed();
    // The free-up dialog: its entry, its request button and its "Cancel".
    Q_INVOKABLE void editRelease(const QString &text);
    Q_INVOKABLE void requestFreeUp();
    Q_INVOKABLE void cancelFreeDialog();
    QCoro::Task<> _reqFreeUpDisk();
    // Starts the 2-second poll of a running release.
    void _queryStateFreeUpDisk();
    QCoro::Task<> _releaseTick();

    // "Change": the storage migration.
    Q_INVOKABLE void onChangePath();
    // The "Migration records" link and the back arrow.
    Q_INVOKABLE void openHistory(bool show);
    // Empties the entries and ends both polls.
    void onClose();

    // The node-action sheet: on Confirm starts (isRun) or stops the node, then runs `then`
    // while the pane is shown.
    void _startAction(QString description, bool isRun, NextStep then);
    QCoro::Task<> _confirmAction(QString description, bool isRun, NextStep then);
    QCoro::Task<> _runAction(bool isRun, NextStep then);
    // The sheet's Confirm: behind the waiting indicator ("Loading..." or "Pause..."), starts or
    // stops the node through `bridge` and reads its flags; true when the node then runs (isRun)
    // or no longer runs, otherwise the error sheet with the reply. The storage migration stops
    // the node through it too.
    static QCoro::Task<bool> nodeAction(DaemonBridge *bridge, bool isRun);
    QCoro::Task<> _handleDaemonStart();
    // The error sheet with the code and message of a start or stop reply.
    static void _setHandleExceptionMsg(const EngineReply &reply);
    void _showTip(const QString &message);
    void _showTipDialog(const QString &title, const QString &content);
    static void _onExceptionPrompt(int code, const QString &message);

    // The upper bound of the size: 2048 when the free space alone exceeds it, otherwise free plus
    // used rounded by toFixedTwo.
    static double maxFor(double freeGB, double usedGB);
    // "used~max", or "2~max" while less than 2 GB are used.
    static QString hintFor(double usedGB, double maxGB);
    // Digits 0-9 only, leading zeros dropped.
    static QString digitsOnly(const QString &text);
    // How the refusal of a release request reads: {code, message}. In Chinese the engine's two
    // known refusals are translated (1906 for a stopped node, 1907 for a second release within a
    // day); any other message is shown as given, with 1906.
    static std::pair<int, QString> releaseRefusal(const QString &engineMessage, bool chinese);

    bool countdownRunning() const { return _countdownTimer.isActive(); }
    bool releasePolling() const { return _releaseTimer.isActive(); }
    void setPollIntervals(int releaseMs, int countdownMs);

    static constexpr double sizeCeilingGB = 2048.0;
    static constexpr double sizeFloorGB = 2.0;
    static constexpr int entryCheckDelayMs = 2000;

private:
    DaemonBridge *bridge() const;
    QCoro::Task<> _checkReleaseEntry();

    QPointer<QObject> _context;
    bool _ready = false;
    QTimer _releaseTimer;
    QTimer _countdownTimer;
};
