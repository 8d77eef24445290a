#include "StateTodayIncomeChartCard.h"

#include "EarningsFormat.h"

StateTodayIncomeChartCard::StateTodayIncomeChartCard(QObject *parent)
    : QObject(parent),
      _listener(QStringLiteral("income"), QStringLiteral("today"), [this] { emit changed(); }) {}

void StateTodayIncomeChartCard::setMinerInfo(MinerInfo *info) {
    if (info == _listener.info())
        return;
    _listener.listen(info);
    emit minerInfoChanged();
    emit changed();
}

QString StateTodayIncomeChartCard::token() const {
    return EarningsFormat::tokenOf(_listener.info());
}

QString StateTodayIncomeChartCard::todayIncome() const {
    const MinerInfo *info = _listener.info();
    return EarningsFormat::threeDecimals(info ? info->todayIncome : 0.0);
}
