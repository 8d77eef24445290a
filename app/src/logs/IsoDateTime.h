#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Parses the ISO 8601 date-and-time texts found in log files and log file names:
// "2024-05-07", "2024-05-07 13:45:12.345678", "2024-05-07T13:45:12Z", "20240507T134512+0200".
// A text without a zone is local time. The result is microseconds since 1970-01-01 UTC.
namespace IsoDateTime {

std::optional<qint64> parseMicros(QStringView text);

} // namespace IsoDateTime
