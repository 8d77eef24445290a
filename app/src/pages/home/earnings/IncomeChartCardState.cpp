/*
 * Keeps the chart's bars and scale for the views. The listener calls refreshData on each model
 * update, and setMinerInfo calls it when the model changes. refreshData copies the model's chart
 * list, works out the scale and the axis labels, and keeps the hovered bar. bars() works out each
 * bar's ratio from _maxValue when it is read.
 */
#include "pages/home/earnings/IncomeChartCardState.h"

#include "pages/home/earnings/EarningsFormat.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// A day's value as the chart reads it: anything that is not a number counts as nothing.
double chartValue(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

IncomeChartCardState::IncomeChartCardState(QObject *parent)
    : QObject(parent),
      _listener(QStringLiteral("incomeChart"), QStringLiteral("page_data"), [this] { refreshData(); }) {}

void IncomeChartCardState::setMinerInfo(MinerInfo *info) {
    if (info == _listener.sourceAs<MinerInfo>())
        return;
    _listener.listen(info);
    emit minerInfoChanged();
    refreshData();
}

QString IncomeChartCardState::token() const {
    return EarningsFormat::tokenOf(_listener.sourceAs<MinerInfo>());
}

void IncomeChartCardState::refreshData() {
    const MinerInfo *info = _listener.sourceAs<MinerInfo>();
    // Without a model the chart has no bars.
    _bars = info ? info->chartIncomes : QList<IncomeData>();
    // Selection flags that came with the copied list are cleared; only the hovered bar is marked
    // again below.
    for (IncomeData &bar : _bars)
        bar.selected = false;
    // Worked example: values 3.2 and 12.4 give a largest value of 12.4. The labels become {13, 7,
    // 0}, where 7 is ceil(6.2), and _maxValue becomes 13, so the 12.4 bar fills about 0.95 of the
    // height. When every value is below 10, the scale stays at 10.
    double largest = 10;
    for (const IncomeData &bar : std::as_const(_bars))
        largest = std::max(largest, chartValue(bar.v));
    // Beyond any real reward; keeps the labels whole numbers.
    _maxValue = std::min(largest, 1e15);
    _axisLabels = {qint64(std::ceil(_maxValue)), qint64(std::ceil(_maxValue / 2)), 0};
    _maxValue = std::ceil(_maxValue);
    // The pointer may still rest on a bar: it stays highlighted with its new value.
    if (_hovered >= _bars.size())
        _hovered = -1;
    if (_hovered >= 0)
        _bars[_hovered].selected = true;
    emit barsChanged();
}

void IncomeChartCardState::setSelected(int index, bool selected) {
    if (index < 0 || index >= _bars.size())
        return;
    _bars[index].selected = selected;
    // Leaving a bar that is not the hovered one clears its flag but keeps the hover.
    if (selected)
        _hovered = index;
    else if (_hovered == index)
        _hovered = -1;
    emit barsChanged();
}

QVariantList IncomeChartCardState::axisLabels() const {
    QVariantList labels;
    for (qint64 label : _axisLabels)
        labels << label;
    return labels;
}

QVariantList IncomeChartCardState::bars() const {
    QVariantList list;
    list.reserve(_bars.size());
    for (const IncomeData &bar : _bars) {
        const double v = chartValue(bar.v);
        list << QVariantMap{
            {QStringLiteral("k"), bar.k},
            {QStringLiteral("v"), v},
            {QStringLiteral("selected"), bar.selected},
            {QStringLiteral("ratio"), _maxValue > 0 ? std::clamp(v / _maxValue, 0.0, 1.0) : 0.0},
            {QStringLiteral("text"), EarningsFormat::plainDecimal(v)},
        };
    }
    return list;
}
