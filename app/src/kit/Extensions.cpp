/*
 * Stateless formatting and geometry helpers that build on each other. `twoDecimals` gives the
 * fixed two-decimal text used by sizes, durations and rounding, `shortestDecimal` gives the small
 * byte counts, and `isNear` supplies the tolerance that `appVisibleFraction` snaps with.
 */
#include "kit/Extensions.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// Fixed notation with two rounded decimals: 1.5 gives "1.50".
QString twoDecimals(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

QString Extensions::shortestDecimal(double value) {
    // NaN and the infinities are spelled out before any number formatting.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole values get ".0" ("512" becomes "512.0"); exponent forms such as "1e+21" stay as they
    // are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString Extensions::formatBytes(double bytes) {
    constexpr double kb = 1024.0;
    constexpr double mb = kb * 1024.0;
    constexpr double gb = mb * 1024.0;
    constexpr double tb = gb * 1024.0;
    // Thresholds are tested from the largest down: 1536 gives "1.50KB", and exactly 1048576 gives
    // "1.00MB".
    if (bytes >= tb)
        return twoDecimals(bytes / tb) + QStringLiteral("TB");
    if (bytes >= gb)
        return twoDecimals(bytes / gb) + QStringLiteral("GB");
    if (bytes >= mb)
        return twoDecimals(bytes / mb) + QStringLiteral("MB");
    if (bytes >= kb)
        return twoDecimals(bytes / kb) + QStringLiteral("KB");
    // Any nonzero value below 1024 lands here, negatives included: -5 gives "-5.0 bytes".
    if (bytes != 0.0)
        return shortestDecimal(bytes) + QStringLiteral(" bytes");
    return QStringLiteral("0KB");
}

double Extensions::toFixedTwo(double value) {
    const QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // The digits after the point in the shortest text decide: 1.234 has three and is returned
    // unchanged, while 1.2345 has four and comes back as 1.23. Values written without a point are
    // never rounded.
    if (point < 0 || text.size() - point - 1 <= 3)
        return value;
    return twoDecimals(value).toDouble();
}

QString Extensions::formatted(const QDateTime &time) {
    // Converted to local time before formatting, so a UTC input shows the local clock.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Extensions::toDate(const QString &text) {
    // A calendar date, optionally a time (T or blank between), optionally a zone (Z or ±hh[:mm]).
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    const QString invalid = QStringLiteral("Invalid date");
    if (!m.hasMatch())
        return invalid;
    // Captures 1 to 3 are the year, month and day, 4 to 6 the time, 8 the whole zone, 9 its sign,
    // and 10 and 11 its hours and minutes. The fraction in capture 7 is matched but ignored.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Missing time parts count as 0. An out-of-range part such as hour 24 or a day such as 02-30
    // makes the value invalid and yields "Invalid date".
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return invalid;
    QDate shown = date;
    // With a zone the date shifts to UTC: "2024-01-01T23:30:00-02:00" has an offset of -7200 s, is
    // 01:30 UTC on the next day, and shows "2024-01-02". A "Z" leaves capture 9 empty, so the
    // offset is 0.
    if (!m.captured(8).isEmpty()) {
        // A time with a zone: the date is the one in UTC.
        int offset = 0;
        if (!m.captured(9).isEmpty()) {
            // A zone without minutes leaves capture 11 empty, which converts to 0.
            offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
            if (m.captured(9) == QLatin1String("-"))
                offset = -offset;
        }
        // Without a zone the date is shown exactly as written.
        shown = QDateTime(date, time, QTimeZone(offset)).toUTC().date();
    }
    return shown.toString(QStringLiteral("yyyy-MM-dd"));
}

QString Extensions::fixAutoLines(const QString &text) {
    QString result;
    // Grapheme boundaries keep combining marks and surrogate pairs together, so the zero-width
    // space never splits what the reader sees as one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        // The separator goes only between pieces: "abc" becomes "a", ZWSP, "b", ZWSP, "c", with
        // nothing before the first piece or after the last.
        if (!result.isEmpty())
            result += QChar(0x200B);
        result += text.mid(start, end - start);
        start = end;
    }
    return result;
}

QString Extensions::toTimeFormat(double seconds) {
    // Below 60 s gives seconds, 3600 s and up gives hours, and anything between gives minutes: 90
    // gives "1.50 分钟" and 7200 gives "2.00 小时". Negative values take the seconds branch.
    if (seconds < 60)
        return twoDecimals(seconds) + QStringLiteral(" 秒");
    if (seconds >= 3600)
        return twoDecimals(seconds / 3600.0) + QStringLiteral(" 小时");
    return twoDecimals(seconds / 60.0) + QStringLiteral(" 分钟");
}

QString Extensions::convertToWinPath(const QString &path) {
    QString result = path;
    // The pattern is two backslash characters. Replacement runs left to right without overlap, so
    // three backslashes become two.
    result.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return result;
}

bool Extensions::isNear(double a, double b) {
    const double difference = std::abs(a - b);
    // Either an absolute gap of 0.01 or a relative gap of 1 % is enough: 100 and 100.9 are near,
    // because 0.9 is at most 1.009.
    return difference <= 0.01 || difference <= 0.01 * std::max(std::abs(a), std::abs(b));
}

double Extensions::appVisibleFraction(double visibleWidth, double visibleHeight, double width,
                                      double height) {
    // Negative sides count as 0, so a negative size gives a whole area of 0.
    const double whole = std::max(width, 0.0) * std::max(height, 0.0);
    // A whole area within 0.01 of zero gives 0, which also keeps the division below from dividing
    // by zero.
    if (isNear(whole, 0.0))
        return 0.0;
    double fraction = std::max(visibleWidth, 0.0) * std::max(visibleHeight, 0.0) / whole;
    // Snapping absorbs rounding: 0.995 is within 0.01 of 1 and becomes exactly 1.0.
    if (isNear(fraction, 0.0))
        fraction = 0.0;
    else if (isNear(fraction, 1.0))
        fraction = 1.0;
    // Caps the result when the visible area is reported larger than the whole.
    return std::clamp(fraction, 0.0, 1.0);
}
