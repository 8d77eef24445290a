#include "logs/IsoDateTime.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace IsoDateTime {

std::optional<qint64> parseMicros(QStringView text) {
    // Year, month, day, then optionally the time with a blank or "T", a fraction of seconds,
    // and a zone ("Z" or an offset); separators are optional as in the basic format.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = m.capturedView(4).isEmpty() ? 0 : m.capturedView(4).toInt();
    const int minute = m.capturedView(5).isEmpty() ? 0 : m.capturedView(5).toInt();
    const int second = m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt();
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    qint64 micros = 0;
    const QStringView fraction = m.capturedView(7);
    if (!fraction.isEmpty()) {
        // Only the first six digits count; the rest are below a microsecond.
        QString six = fraction.left(6).toString();
        while (six.size() < 6)
            six += QLatin1Char('0');
        micros = six.toLongLong();
    }
    QDateTime moment;
    if (m.capturedView(8).isEmpty()) {
        moment = QDateTime(date, time);
    } else if (m.capturedView(9).isEmpty()) {
        moment = QDateTime(date, time, Qt::UTC);
    } else {
        const int sign = m.capturedView(9) == QLatin1String("-") ? -1 : 1;
        const int offHours = m.capturedView(10).toInt();
        const int offMinutes = m.capturedView(11).isEmpty() ? 0 : m.capturedView(11).toInt();
        moment = QDateTime(date, time, QTimeZone(sign * (offHours * 3600 + offMinutes * 60)));
    }
    if (!moment.isValid())
        return std::nullopt;
    return moment.toMSecsSinceEpoch() * 1000 + micros;
}

} // namespace IsoDateTime
