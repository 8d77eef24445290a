#pragma once

#include "bridge/ListenerHandle.h"
#include "bridge/MinerInfo.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the reward summary card shows: the accumulated, yesterday's, 7-day and 30-day rewards,
// each cut to one decimal, and the reward token's name. Redrawn on "income".
class StateIncomeSummaryCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MinerInfo *minerInfo READ minerInfo WRITE setMinerInfo NOTIFY minerInfoChanged)
    Q_PROPERTY(QString token READ token NOTIFY changed)
    Q_PROPERTY(QString totalIncome READ totalIncome NOTIFY changed)
    Q_PROPERTY(QString yesterdayIncome READ yesterdayIncome NOTIFY changed)
    Q_PROPERTY(QString weekIncome READ weekIncome NOTIFY changed)
    Q_PROPERTY(QString monthIncome READ monthIncome NOTIFY changed)
public:
    explicit StateIncomeSummaryCard(QObject *parent = nullptr);

    MinerInfo *minerInfo() const { return _listener.sourceAs<MinerInfo>(); }
    void setMinerInfo(MinerInfo *info);

    QString token() const;
    QString totalIncome() const;
    QString yesterdayIncome() const;
    QString weekIncome() const;
    QString monthIncome() const;

signals:
    void minerInfoChanged();
    // The figures may have changed: views read them again.
    void changed();

private:
    double _figure(double MinerInfo::*field) const;

    ListenerHandle _listener;
};
