#pragma once

#include <QString>

// One day of rewards: the day as "MM-dd" and that day's reward. `selected` is set by the chart
// while the pointer is over the day's bar.
struct IncomeData {
    QString k;
    double v = 0;
    bool selected = false;

    bool operator==(const IncomeData &other) const { return k == other.k && v == other.v; }
};
