#pragma once

#include "bridge/IncomeData.h"
#include "bridge/ListenAble.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class TimeManager;

// What the node-information server reported about this node's rewards and account, and the
// figures the earnings views show. Notifies "income", "incomeChart" and "account".
// A QObject so that views can be handed the poller's model; it stays owned by C++.
class MinerInfo : public QObject, public ListenAble {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The reward model belongs to the node-info poller")
public:
    explicit MinerInfo(std::function<QDateTime()> clock = &QDateTime::currentDateTime,
                       QObject *parent = nullptr);

    double todayIncome = 0;
    double totalIncome = 0;
    double yesterdayIncome = 0;
    double monthIncome = 0;
    double weekIncome = 0;
    QString epochToken = QStringLiteral("QRX3");
    double incomeIncr = 0;
    QString account;
    QString walletAddress;
    QString code;
    QList<IncomeData> chartIncomes;
    QList<IncomeData> monthIncomes;

    // Applies one poll reply; returns the "since" value to keep (0 when none).
    qint64 updateFromJSON(const QJsonObject &reply);
    // True when `reply` is a successful answer (code 0, "data" an object) to a poll that asked
    // for the account and names none: the network no longer binds this node. A failed or
    // unreadable answer says nothing about the binding.
    static bool saysUnbound(const QJsonObject &reply);
    // One 5-second step of today's reward while the node is online.
    void updateIncome(TimeManager &timeManager);
    void clearIncome();
    void clearIncomeIncr() { incomeIncr = 0; }
    // Fills the chart with the 14 days before today at 0, oldest first.
    void initData();

    // "MM-dd" of a moment.
    static QString dayKey(const QDateTime &moment);

private:
    void applyMonthIncomes(const QJsonValue &list);

    std::function<QDateTime()> _clock;
};
