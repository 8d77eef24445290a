#pragma once

#include <QStringView>

// Bounds on a JSON text from outside, checked before it is parsed. A parsed value costs tens of
// bytes however short its text ("1," is two characters), so a reply within its byte cap could
// still take hundreds of megabytes once parsed; the count of values bounds that. The depth is
// the one the JSON parser itself refuses beyond.
namespace JsonBounds {

inline constexpr qsizetype maxDepth = 1024;

// True when `text` nests arrays and objects no deeper than `depth` and holds no more than
// `values` values (each separator and each opening counts one). One pass, no recursion; says
// nothing about whether the text is valid JSON.
bool within(QStringView text, qsizetype values, qsizetype depth = maxDepth);

} // namespace JsonBounds
