#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class MinerBridge;

// Decides which desktop notifications the member gets: the node went offline and stayed so for
// 5 minutes while earning; it is back online (only after such an offline notice); a newer version
// exists; the device was bound. Each kind is shown at most once an hour, so a node flapping
// online and offline every few seconds makes no storm (it never stays offline long enough). The
// clock is given, so tests move time by hand; the messages go to the given sink.
class NodeNotifier : public QObject {
    Q_OBJECT
public:
    enum Event { WentOffline = 0, BackOnline = 1, NewVersion = 2, DeviceBound = 3 };
    Q_ENUM(Event)

    using Clock = std::function<QDateTime()>;
    using Sink = std::function<void(const QString &title, const QString &body)>;
    using Enabled = std::function<bool()>;

    static constexpr qint64 offlineNoticeAfterMs = 5 * 60 * 1000;
    static constexpr qint64 repeatGapMs = 60 * 60 * 1000;
    static constexpr int checkPeriodMs = 15 * 1000;

    explicit NodeNotifier(Sink sink, Clock clock = &QDateTime::currentDateTimeUtc, QObject *parent = nullptr);

    // Whether notifications are on (the member's setting by default).
    void setEnabled(Enabled enabled) { _enabled = std::move(enabled); }
    // Whether the member sees the window: a newer version is then told by the window's update
    // dialog alone, not by a notification as well.
    void setWindowSeen(Enabled seen) { _windowSeen = std::move(seen); }

    // Follows the app-wide node state and the update manager, and checks the offline time
    // every 15 seconds.
    void watch();
    // Follows the node-info poller's bound account (from its second poll on: the first one only
    // tells what was bound already).
    void watchMiner(MinerBridge *miner);

    // The inputs, also called by tests.
    void nodeState(bool running, bool online);
    void newVersion(const QString &version);
    void polledAccount(const QString &account);
    // Shows the offline notice once the node has been offline for long enough.
    void check();

    // The texts of an event (in the current language).
    static QString title(Event event);
    static QString body(Event event, const QString &detail = {});

signals:
    void notified(NodeNotifier::Event event);

private:
    bool notify(Event event, const QString &detail = {});

    Sink _sink;
    Clock _clock;
    Enabled _enabled;
    Enabled _windowSeen;
    QTimer _timer;
    QHash<int, QDateTime> _lastShown;
    QDateTime _offlineSince;
    bool _offlineNotified = false;
    bool _accountSeen = false;
    QString _account;
    QString _versionShown;
    QPointer<MinerBridge> _miner;
};
