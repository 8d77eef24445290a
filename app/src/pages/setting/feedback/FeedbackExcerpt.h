#pragma once

#include "logs/LogEntries.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The log excerpt a report carries: the JSON text of a list of log lines ({"level", "ts", "msg",
// "logger"}) of the last 24 hours, newest first. Lines that are not well-formed entries or whose
// time stamp cannot be read are skipped; secrets are masked in every message; the list stops at
// a size bound, and then ends with one line saying how many older lines were left out.
namespace FeedbackExcerpt {

struct Result {
    QByteArray json = "[]";
    qsizetype kept = 0;    // lines in the excerpt, without the closing note
    qsizetype skipped = 0; // unreadable lines and unreadable time stamps
    bool cut = false;      // older lines were left out at the bound
};

// About 2 MB per excerpt.
inline constexpr qsizetype defaultMaxBytes = 2 * 1024 * 1024;
inline constexpr qint64 windowSeconds = 86400;

// `secrets`: texts known to be secret (the node token, the identity code); each is masked where
// it appears, besides what looks like a token, a signature or key material.
Result build(const LogEntries &entries, const QDateTime &now, const QStringList &secrets,
             qsizetype maxBytes = defaultMaxBytes);

// The text with every secret masked as "[hidden]".
QString redact(QString text, const QStringList &secrets);

} // namespace FeedbackExcerpt
