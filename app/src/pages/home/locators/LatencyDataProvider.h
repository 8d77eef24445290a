#pragma once

#include "services/NodeLife.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class DaemonBridge;

// The access points as the engine measured them, and the node's move to a faster one.
//
// Each measurement (`fetchLatencyData`, started on every change of the housekeeping tick) asks
// the engine to time every access point the network lists, keeps the list sorted by latency
// (equal latencies in the engine's order) and finds the configured access point in it: the pill
// shows its latency. While automatic selection is on (the preference "autoLocatorDataKey",
// missing = on) and the node is not both running and online, a configured access point at
// 100 ms or slower is replaced by the fastest one unless that one is itself red; the new one is
// written to the node configuration before the node is restarted. A working node is never moved.
//
// One instance is shared by the pill, the list and the tick's chore: the home page's pill makes
// it when none exists and drops it when it goes (LatencyViewState); while none exists nothing is
// measured. Views redraw on the signal `updated`.
class LatencyDataProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the home page's pill makes the shared provider")
    Q_PROPERTY(QVariantList dataList READ dataList NOTIFY updated)
    Q_PROPERTY(QVariantMap currentTimeMap READ currentTimeMap NOTIFY updated)
    Q_PROPERTY(QVariantMap exceptionMap READ exceptionMap NOTIFY updated)
    Q_PROPERTY(QString currentLocatorURL READ currentLocatorURL NOTIFY updated)
public:
    static inline const QString tag = QStringLiteral("LatencyData:");
    static inline const QString autoKey = QStringLiteral("autoLocatorDataKey");
    static inline const QString locatorsPath = QStringLiteral("/api/v1/user/locators");
    static constexpr qint64 greenLimit = 100;  // up to this: green
    static constexpr qint64 yellowLimit = 400; // up to this: yellow; above: red
    static const QColor green;
    static const QColor yellow;
    static const QColor red;

    // The colour of a latency in milliseconds.
    Q_INVOKABLE static QColor latencyColor(qint64 ms);

    explicit LatencyDataProvider(DaemonBridge *bridge = nullptr, QObject *parent = nullptr);

    // The shared instance, or null while none exists.
    static LatencyDataProvider *shared();
    // One measurement of the shared instance; nothing while none exists (the tick's chore).
    static QCoro::Task<> fetchShared();

    // Whether the network answers at switch time; tests replace it (empty brings back the
    // real check, ConnectivityUtils::isNetworkAvailable).
    using NetworkCheck = std::function<QCoro::Task<bool>()>;
    static void setNetworkCheck(NetworkCheck check);
    // The automatic-selection preference (missing = on).
    static bool autoSelect();

    QVariantList dataList() const { return _dataList; }
    QVariantMap currentTimeMap() const { return _currentTimeMap; }
    QVariantMap exceptionMap() const { return _exceptionMap; }
    int failureCount() const { return _failureCount; }
    QString currentLocatorURL() const;
    DaemonBridge *bridge() const { return _bridge; }

    QCoro::Task<> fetchLatencyData();
    void upDataDataList(QVariantList list);
    void upDataCurrentTimeMap(qint64 time, QColor color, QString locator);
    void _handleException(int code, QString msg);
    QCoro::Task<> upDataAuto();
    QCoro::Task<> handleAutoSwitch();
    // Makes `locator` (when not "") the configured access point, then stores `autoSel`.
    QCoro::Task<> onChange(qint64 time, QColor color, QString locator, bool autoSel);
    // The switch to `locator` as one action on the node's life (services/NodeLife): onChange,
    // then, for the member's choice, the choice dialog closes and a second passes; then a running
    // node is restarted in rounds. Done when it runs and is online afterwards.
    QCoro::Task<NodeOutcome> switchLocator(NodeActor actor, qint64 time, QColor color, QString locator,
                                           bool autoSel);
    // {"online", "running"} after a fresh look at the node, or nothing when it failed.
    QCoro::Task<std::optional<QVariantMap>> daemonState();

signals:
    void updated();

private:
    QCoro::Task<> _fetch();
    QCoro::Task<bool> _writeLocator(NodeActor actor, qint64 time, QColor color, QString locator,
                                    bool autoSel);

    DaemonBridge *_bridge;
    QVariantList _dataList;
    QVariantMap _currentTimeMap;
    QVariantMap _exceptionMap;
    int _failureCount = 0;
};
