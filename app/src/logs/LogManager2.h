#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Trims the node engine's log ("edge.log") to the lines of the last four full days and today.
class LogManager2 {
public:
    // Trims each file on its own background worker; completes when every worker has answered.
    static QCoro::Task<> deleteOldLogsInParallel(QStringList paths);
    static QCoro::Task<> deleteOldLogsInParallel(QStringList paths, QDateTime now);

    // One file's trim, on the calling thread: keeps the lines stamped strictly after local
    // midnight of `now`'s day minus 4 days, through "<path>.tmp" and a rename. On any error the
    // file is left unchanged and false is returned with the reason.
    static bool trimFile(const QString &path, const QDateTime &now, QString *error = nullptr);
    // The cut-off for a moment: its day's local midnight minus 345600 seconds.
    static QDateTime cutOff(const QDateTime &now);
};
