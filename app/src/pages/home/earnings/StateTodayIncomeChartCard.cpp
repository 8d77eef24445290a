/*
 * Gives the today's-reward line its figure and token. The listener uses id "today" rather than the
 * summary card's "page_data". Both the listener and setMinerInfo emit changed so that views read
 * again.
 */
#include "pages/home/earnings/StateTodayIncomeChartCard.h"

#include "pages/home/earnings/EarningsFormat.h"

StateTodayIncomeChartCard::StateTodayIncomeChartCard(QObject *parent)
    : QObject(parent),
      _listener(QStringLiteral("income"), QStringLiteral("today"), [this] { emit changed(); }) {}

void StateTodayIncomeChartCard::setMinerInfo(MinerInfo *info) {
    if (info == _listener.sourceAs<MinerInfo>())
        return;
    _listener.listen(info);
    emit minerInfoChanged();
    emit changed();
}

QString StateTodayIncomeChartCard::token() const {
    return EarningsFormat::tokenOf(_listener.sourceAs<MinerInfo>());
}

QString StateTodayIncomeChartCard::todayIncome() const {
    const MinerInfo *info = _listener.sourceAs<MinerInfo>();
    // Without a model the line shows "0.000".
    return EarningsFormat::threeDecimals(info ? info->todayIncome : 0.0);
}
