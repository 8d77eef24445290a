#pragma once

#include "bridge/ListenerHandle.h"
#include "bridge/MinerInfo.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the today's-reward line shows: the estimate rounded to three decimals and the reward
// token's name. Redrawn on "income", which comes every 5 seconds while the node is online.
class StateTodayIncomeChartCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MinerInfo *minerInfo READ minerInfo WRITE setMinerInfo NOTIFY minerInfoChanged)
    Q_PROPERTY(QString token READ token NOTIFY changed)
    Q_PROPERTY(QString todayIncome READ todayIncome NOTIFY changed)
public:
    explicit StateTodayIncomeChartCard(QObject *parent = nullptr);

    MinerInfo *minerInfo() const { return _listener.sourceAs<MinerInfo>(); }
    void setMinerInfo(MinerInfo *info);

    QString token() const;
    QString todayIncome() const;

signals:
    void minerInfoChanged();
    void changed();

private:
    ListenerHandle _listener;
};
