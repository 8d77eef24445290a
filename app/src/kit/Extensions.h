#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// Small conversions shared by many views: sizes, decimals, dates, times, paths, line breaking
// and visibility.
class Extensions {
public:
    // 2^40 and up "x.xxTB", then GB, MB, KB with two decimals; below 1024 the number with its
    // fraction and " bytes" (512.0 bytes); 0 is "0KB".
    static QString formatBytes(double bytes);
    // Rounds to two decimals only when the shortest text of the value has more than three
    // digits after the point: 1.234 stays, 1.2345 becomes 1.23.
    static double toFixedTwo(double value);
    // "yyyy-MM-dd HH:mm:ss" in local time.
    static QString formatted(const QDateTime &time);
    // The date part ("yyyy-MM-dd") of a date-time text; "Invalid date" when it does not parse.
    static QString toDate(const QString &text);
    // A zero-width space between every two characters as the reader sees them, so that the text
    // may break anywhere.
    static QString fixAutoLines(const QString &text);
    // Seconds as "59.00 秒", "1.50 分钟" or "2.00 小时" (the same words in both languages).
    static QString toTimeFormat(double seconds);
    // Every doubled backslash becomes a single one.
    static QString convertToWinPath(const QString &path);
    // Share of a view that is visible: visible area over whole area, negative sides counting as
    // 0, snapped to 0 and 1 when near them, clamped to 0..1.
    static double appVisibleFraction(double visibleWidth, double visibleHeight, double width, double height);
    static bool isVisible(double visibleWidth, double visibleHeight, double width, double height) {
        return appVisibleFraction(visibleWidth, visibleHeight, width, height) > 0.0;
    }
    // The shortest decimal text of a value with at least one digit after the point ("512.0").
    static QString shortestDecimal(double value);
    // Within 0.01, or within 1 % of the larger magnitude.
    static bool isNear(double a, double b);

    // f(index, element) for every element, indices from 0.
    template <typename T, typename F> static auto mapIndexed(const QList<T> &list, F f) {
        QList<decltype(f(0, std::declval<const T &>()))> result;
        result.reserve(list.size());
        for (int i = 0; i < list.size(); ++i)
            result.append(f(i, list.at(i)));
        return result;
    }
};
