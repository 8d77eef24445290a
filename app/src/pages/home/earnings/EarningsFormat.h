#pragma once

#include <QString>

class MinerInfo;

// How the earnings views write reward figures.
namespace EarningsFormat {

// Cut (not rounded) to one decimal, written with exactly one: 12.39 -> "12.3", 0.05 -> "0.0".
// Works on the shortest decimal form of the value, so 2.3 stays "2.3" although 2.3 * 10 is
// 22.999… in binary. A value that is not a number shows as "0.0".
QString cutOneDecimal(double value);
// Rounded to three decimals: 0 -> "0.000", 1.23456 -> "1.235".
QString threeDecimals(double value);
// The value as a plain decimal (never in exponent form), shortest, with at least one digit
// after the point: 3 -> "3.0", 0.0000001 -> "0.0000001".
QString plainDecimal(double value);

// The reward token's name in `info`, or the model's initial name when there is none yet.
QString tokenOf(const MinerInfo *info);

} // namespace EarningsFormat
