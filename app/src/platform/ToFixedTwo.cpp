/*
 * Turns a double into the shortest decimal text that reads back as the same value, then counts the
 * digits after its point to decide whether toFixedTwo rounds. Zero and magnitudes from 1e-6 up to
 * but not including 1e21 use fixed notation; all other finite values use scientific notation with
 * a trimmed exponent.
 */
#include "platform/ToFixedTwo.h"

#include <charconv>
#include <cmath>

QString shortestDecimalText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(value);
    // Example: 5e-7 falls below 1e-6, so it takes scientific form; 1e21 itself does too.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    char buffer[64];
    const auto result =
        plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // to_chars writes 2 as "2", so a whole number in plain form gets ".0" appended and reads
    // "2.0".
    if (plain && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    if (!plain) {
        // 1.5e-07 is written 1.5e-7, as in the shortest form.
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        if (negative || exponent.startsWith(QLatin1Char('+')))
            exponent.remove(0, 1);
        // Example: to_chars gives "1.5e-07"; the sign is split off and the leading zero stripped,
        // leaving "7" (a lone "0" is kept), so the result is "1.5e-7".
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e + 1) + (negative ? QStringLiteral("-") : QStringLiteral("+")) + exponent;
    }
    return text;
}

double toFixedTwo(double value) {
    const QString text = shortestDecimalText(value);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Example: 1.234 has three digits after the point and comes back unchanged; 1.23456 has five
    // and comes back as 1.23 through the two-decimal 'f' text.
    if (point < 0 || text.size() - point - 1 <= 3)
        return value;
    return QString::number(value, 'f', 2).toDouble();
}
