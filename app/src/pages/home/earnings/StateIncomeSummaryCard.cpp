/*
 * Gives the summary card its four reward figures and its token. The listener and setMinerInfo both
 * emit changed, after which views read every property again. Each figure comes from _figure, which
 * gives 0 without a model, and is then cut to one decimal.
 */
#include "pages/home/earnings/StateIncomeSummaryCard.h"

#include "pages/home/earnings/EarningsFormat.h"

StateIncomeSummaryCard::StateIncomeSummaryCard(QObject *parent)
    : QObject(parent),
      _listener(QStringLiteral("income"), QStringLiteral("page_data"), [this] { emit changed(); }) {}

void StateIncomeSummaryCard::setMinerInfo(MinerInfo *info) {
    // Setting the same model again does nothing; a different model moves the listener and redraws.
    if (info == _listener.sourceAs<MinerInfo>())
        return;
    _listener.listen(info);
    emit minerInfoChanged();
    emit changed();
}

// The member pointer lets the four getters share one null check. For example,
// &MinerInfo::weekIncome reads info->weekIncome, or 0.0 without a model, which shows as "0.0".
double StateIncomeSummaryCard::_figure(double MinerInfo::*field) const {
    const MinerInfo *info = _listener.sourceAs<MinerInfo>();
    return info ? info->*field : 0.0;
}

QString StateIncomeSummaryCard::token() const {
    return EarningsFormat::tokenOf(_listener.sourceAs<MinerInfo>());
}

QString StateIncomeSummaryCard::totalIncome() const {
    return EarningsFormat::cutOneDecimal(_figure(&MinerInfo::totalIncome));
}

QString StateIncomeSummaryCard::yesterdayIncome() const {
    return EarningsFormat::cutOneDecimal(_figure(&MinerInfo::yesterdayIncome));
}

QString StateIncomeSummaryCard::weekIncome() const {
    return EarningsFormat::cutOneDecimal(_figure(&MinerInfo::weekIncome));
}

QString StateIncomeSummaryCard::monthIncome() const {
    return EarningsFormat::cutOneDecimal(_figure(&MinerInfo::monthIncome));
}
