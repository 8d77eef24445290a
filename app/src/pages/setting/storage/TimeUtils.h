#pragma once

#include <QDateTime>
#include <QStringList>

// The countdown to the node's next storage release, as the storage pane shows it in three boxes.
class TimeUtils {
public:
    // ["ok"] when `time` is before `now`; otherwise formatTimeDuration of the time left.
    static QStringList getTimeDifferenceString(const QDateTime &time, const QDateTime &now);
    // The same against the present moment.
    static QStringList getTimeDifferenceString(const QDateTime &time);
    // [hours, minutes, seconds] of a non-negative duration in milliseconds (whole seconds count):
    // an hour or more gives two-digit minutes and seconds and at least two-digit hours; under an
    // hour, "00" hours and the minutes without a leading zero; under a minute, "00", "00" and the
    // seconds without a leading zero.
    static QStringList formatTimeDuration(qint64 durationMs);
};
