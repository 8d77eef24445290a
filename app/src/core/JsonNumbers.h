#pragma once

#include <QtGlobal>

#include <optional>

// Whole numbers taken from outside text. JSON numbers arrive as doubles, and a double beyond
// the range of a 64-bit integer (1e300, NaN) has no integer value: converting it is undefined.
// Every such conversion goes through here.
namespace JsonNumbers {

// The integer part of `number` when it lies within the range of qint64, else none.
std::optional<qint64> truncated(double number);
// `number` when it is a whole number within the range of qint64, else none.
std::optional<qint64> exact(double number);

} // namespace JsonNumbers
