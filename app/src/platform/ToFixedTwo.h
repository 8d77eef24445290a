#pragma once

#include <QString>

// Rounding of gigabyte values: the value rounded to two decimals when its shortest decimal
// text has more than three digits after the point, otherwise the value unchanged
// (1.5 and 1.234 stay, 1.23456 becomes 1.23).
double toFixedTwo(double value);

// The shortest decimal text that reads back as value, always with a point and at least one
// digit after it for finite values in plain notation ("2.0", "1.234", "1e-7" for tiny ones).
QString shortestDecimalText(double value);
