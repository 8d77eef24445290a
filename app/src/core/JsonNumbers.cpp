#include "core/JsonNumbers.h"

#include <cmath>

namespace JsonNumbers {

std::optional<qint64> truncated(double number) {
    // -2^63 is exact as a double and in range; 2^63 is the first double past the range.
    constexpr double lowest = -9223372036854775808.0;
    constexpr double pastHighest = 9223372036854775808.0;
    if (!std::isfinite(number) || number < lowest || number >= pastHighest)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<qint64> exact(double number) {
    if (std::trunc(number) != number)
        return std::nullopt;
    return truncated(number);
}

} // namespace JsonNumbers
