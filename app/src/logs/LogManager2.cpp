/*
 * Trims log files to their recent lines. trimFile reads a whole file, parses each line with
 * LogLineParser, keeps the lines whose "ts" is later than cutOff(now), and replaces the file with
 * the kept bytes. deleteOldLogsInParallel runs one trimFile per path on the thread pool.
 */
#include "logs/LogManager2.h"

#include "core/OwnFiles.h"
#include "logs/IsoDateTime.h"
#include "logs/LogLineParser.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent>

#include <vector>

QDateTime LogManager2::cutOff(const QDateTime &now) {
    // 345600 seconds is four times 86400, counted back from local midnight of now's day.
    return QDateTime(now.toLocalTime().date(), QTime(0, 0)).addSecs(-345600);
}

bool LogManager2::trimFile(const QString &path, const QDateTime &now, QString *error) {
    QString reason;
    const auto failed = [&](const QString &why) {
        reason = why;
        if (error != nullptr)
            *error = reason;
        qDebug().noquote() << "Error while deleting old logs: " + reason;
        return false;
    };
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    const QByteArray content = file.readAll();
    file.close();

    // Milliseconds times 1000, because parseMicros gives microseconds.
    const qint64 cut = cutOff(now).toMSecsSinceEpoch() * 1000;

    LogLineParser parser;
    LogEntry entry;
    QString lineError;
    QByteArray kept;
    kept.reserve(content.size());
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype nl = content.indexOf('\n', start);
        if (nl < 0)
            nl = content.size();
        QByteArrayView line(content.constData() + start, nl - start);
        // A trailing \r is dropped, so kept lines are written back ending in a bare \n; blank
        // lines are dropped as well.
        if (line.endsWith('\r'))
            line.chop(1);
        start = nl + 1;
        if (line.isEmpty())
            continue;
        // A single unreadable line or date aborts the whole trim before anything is written.
        if (!parser.parse(line, entry, lineError))
            return failed(lineError);
        const std::optional<qint64> at = IsoDateTime::parseMicros(entry.ts);
        if (!at)
            return failed(QStringLiteral("invalid date \"%1\"").arg(entry.ts));
        if (*at > cut) {
            kept += line;
            kept += '\n';
        }
    }
    // The kept lines replace the log in one step, so a failure leaves the old file whole.
    if (const QString why = OwnFiles::replace(path, kept); !why.isEmpty())
        return failed(why);
    return true;
}

QCoro::Task<> LogManager2::deleteOldLogsInParallel(QStringList paths) {
    co_await deleteOldLogsInParallel(std::move(paths), QDateTime::currentDateTime());
}

QCoro::Task<> LogManager2::deleteOldLogsInParallel(QStringList paths, QDateTime now) {
    std::vector<QFuture<bool>> workers;
    workers.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        workers.push_back(
            QtConcurrent::run(&LogManager2::trimFile, path, now, static_cast<QString *>(nullptr)));
    for (size_t i = 0; i < workers.size(); ++i) {
        QFuture<bool> worker = workers[i];
        // Waiting in order is enough, because every worker was started in the loop above and they
        // run concurrently.
        co_await worker;
    }
}
