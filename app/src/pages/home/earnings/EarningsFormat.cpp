/*
 * Turns reward figures into display text. Each formatter first maps a non-finite value to a fixed
 * zero string, and each finished string passes through withoutNegativeZero so that a sign in front
 * of nothing but zeros is dropped. cutOneDecimal cuts the text from plainDecimal rather than doing
 * arithmetic on the double.
 */
#include "pages/home/earnings/EarningsFormat.h"

#include "bridge/MinerInfo.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

bool usable(double value) {
    return std::isfinite(value);
}

// "-0.0" and the like read as zero.
QString withoutNegativeZero(QString text) {
    // The sign goes only when no digit 1 to 9 follows it: "-0.000" becomes "0.000", while "-0.001"
    // keeps its sign.
    if (text.startsWith(QLatin1Char('-'))) {
        bool nonZero = false;
        for (const QChar c : text)
            if (c.isDigit() && c != QLatin1Char('0'))
                nonZero = true;
        if (!nonZero)
            text.remove(0, 1);
    }
    return text;
}

} // namespace

namespace EarningsFormat {

QString plainDecimal(double value) {
    if (!usable(value))
        return QStringLiteral("0.0");
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return withoutNegativeZero(text);
}

QString cutOneDecimal(double value) {
    if (!usable(value))
        return QStringLiteral("0.0");
    const QString text = plainDecimal(value);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Keeps one digit after the point and notes whether a nonzero digit was cut off. For "12.39"
    // the point is at 2, the cut gives "12.3", and the dropped "9" counts.
    const QString cut = text.left(point + 2);
    const bool dropped = text.mid(point + 2).contains(QRegularExpression(QStringLiteral("[1-9]")));
    // For -1.25 the cut "-1.2" lies above the value, so -1.2 - 0.1 gives "-1.3". A positive value
    // is already at its floor after cutting.
    if (value < 0 && dropped) {
        // Cutting moved a negative value up; one tenth down is its floor.
        return withoutNegativeZero(QString::number(cut.toDouble() - 0.1, 'f', 1));
    }
    return withoutNegativeZero(cut);
}

QString threeDecimals(double value) {
    if (!usable(value))
        return QStringLiteral("0.000");
    return withoutNegativeZero(QString::number(value, 'f', 3));
}

QString tokenOf(const MinerInfo *info) {
    static const QString initial = MinerInfo().epochToken;
    return info ? info->epochToken : initial;
}

} // namespace EarningsFormat
