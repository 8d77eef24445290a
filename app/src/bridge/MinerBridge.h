#pragma once

#include "bridge/MinerInfo.h"
#include "bridge/TimeManager.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class DaemonBridge;
class DaemonCfgs;

// Talks to the network's node-information server: polls this node's rewards, the epoch's token
// name and the bound account into `minerInfo`, grows today's reward every 5 seconds while the
// node is online, and offers the identity-code query and the binding.
class MinerBridge : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    using AccountCallback = std::function<void(QString account, QString walletAddress, int errorCode)>;
    using BindingCallback = std::function<void(int errorCode)>;

    explicit MinerBridge(DaemonBridge *daemon = nullptr, Clock clock = &QDateTime::currentDateTime,
                         QObject *parent = nullptr);

    QString token;
    QString nodeId;
    QString areaId;
    qint64 since = 0;
    MinerInfo minerInfo;

    // Takes node id, token, area id and the server address from the node configuration.
    void init(DaemonCfgs &cfgs);
    void init(QString nodeId, QString areaId, QString token, QUrl webServerUri);
    void setNodeInfo(QString nodeId, QString areaId, QString token);

    // Starts the poll and income timers (kept when already running) and polls at once.
    void activate();
    QCoro::Task<> pullInfo();
    QCoro::Task<> getAccountInfo(QString code, AccountCallback callback);
    QCoro::Task<> bindingAccount(QString hash, QString signature, BindingCallback callback);

    // One step of the income timer: the day change, then growth while the node is online.
    void onIncomeTick();
    // Today's local date at midnight.
    QDateTime ymd() const;

    bool isPulling() const { return _isPulling; }
    int pullPeriodMs() const { return _timerPull ? _timerPull->interval() : 0; }
    QUrl webServerUri() const { return _webServerUri; }
    // Transfer time-out of every request (60 s in the product).
    void setTransferTimeout(std::chrono::milliseconds timeout) { _transferTimeout = timeout; }

signals:
    void pollFinished();

private:
    QCoro::Task<> forgetBoundAccount();

    DaemonBridge *_daemon;
    Clock _clock;
    TimeManager _timeManager;
    QUrl _webServerUri;
    bool _isPulling = false;
    QTimer *_timerPull = nullptr;
    QTimer *_timerUpdateIncome = nullptr;
    QDateTime _currentDay;
    bool _lastRunning = false;
    bool _lastOnline = false;
    std::chrono::milliseconds _transferTimeout{60000};
};
