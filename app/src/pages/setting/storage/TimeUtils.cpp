/*
 * Turns the time left until a moment into three strings for hours, minutes and seconds, or ["ok"]
 * once that moment has passed; the overload that takes `now` lets tests fix the present instead of
 * reading the clock.
 */
#include "pages/setting/storage/TimeUtils.h"

QStringList TimeUtils::getTimeDifferenceString(const QDateTime &time, const QDateTime &now) {
    // A time equal to `now` is not before it, so it falls through and gives ["00", "00", "0"].
    if (time < now)
        return {QStringLiteral("ok")};
    return formatTimeDuration(now.msecsTo(time));
}

QStringList TimeUtils::getTimeDifferenceString(const QDateTime &time) {
    return getTimeDifferenceString(time, QDateTime::currentDateTime());
}

QStringList TimeUtils::formatTimeDuration(qint64 durationMs) {
    // Negative durations clamp to zero and leftover milliseconds are dropped: 3,725,999 ms gives
    // 3725 s, so 1 h 2 min 5 s, shown as ["01", "02", "05"].
    const qint64 total = qMax<qint64>(0, durationMs) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return {twoDigits(hours), twoDigits(minutes), twoDigits(seconds)};
    if (minutes > 0)
        return {QStringLiteral("00"), QString::number(minutes), twoDigits(seconds)};
    return {QStringLiteral("00"), QStringLiteral("00"), QString::number(seconds)};
}
