#pragma once

// Large log files for the benchmarks of reading logs: lines as LogEntry writes them, made in
// chunks until the file reaches its size.
#include "logs/LogEntry.h"

#include <QByteArray>
#include <QFile>
#include <QLatin1Char>
#include <QString>

#include <functional>

namespace bench {

// The time stamp of the i-th line, a millisecond after the one before: `pattern` takes the
// minutes, the seconds and the milliseconds ("2024-05-07 13:%1:%2.%3").
inline QString lineStamp(qint64 i, const QString &pattern) {
    return pattern.arg((i / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((i / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 1000, 3, 10, QLatin1Char('0'));
}

// Writes `entry(0)`, `entry(1)`, ... to `path` as JSON lines until at least `bytes` are written;
// the bytes written, or -1 when the file cannot be opened.
inline qint64 writeLogFile(const QString &path, qint64 bytes, const std::function<LogEntry(qint64)> &entry) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QByteArray chunk;
    qint64 written = 0;
    qint64 i = 0;
    while (written < bytes) {
        chunk.clear();
        for (int k = 0; k < 4096; ++k, ++i) {
            chunk += entry(i).toJsonLine();
            chunk += '\n';
        }
        file.write(chunk);
        written += chunk.size();
    }
    return written;
}

} // namespace bench
