/*
 * Sorts level names into three kinds and picks the rows of a LogEntries list that match both a
 * level and a search text. The rows keep the list's newest-first order.
 */
#include "logs/LogEntryFilter.h"

LogLevelKind LogEntryFilter::kindOf(const QString &level) {
    if (level == QLatin1String("WARNING") || level == QLatin1String("warning"))
        return LogLevelKind::Warning;
    if (level == QLatin1String("SEVERE") || level == QLatin1String("error"))
        return LogLevelKind::Error;
    return LogLevelKind::Info;
}

std::vector<qsizetype> LogEntryFilter::apply(const LogEntries &entries, const std::atomic<bool> *stop) const {
    std::vector<qsizetype> rows;
    const qsizetype n = entries.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The flag is read only when i is a multiple of 4096, so after stop turns true the scan
        // may go through up to 4095 more entries before it ends.
        if (stop != nullptr && (i & 4095) == 0 && stop->load(std::memory_order_relaxed))
            break;
        const bool raw = entries.isRaw(i);
        if (level != All) {
            if (raw)
                continue;
            // Only the level text is decoded here; the other texts are decoded only when a search
            // text needs them.
            const LogLevelKind kind = kindOf(entries.level(i));
            const bool wanted = (level == Info && kind == LogLevelKind::Info) ||
                                (level == Warning && kind == LogLevelKind::Warning) ||
                                (level == Error && kind == LogLevelKind::Error);
            if (!wanted)
                continue;
        }
        if (!text.isEmpty()) {
            // A raw entry has only its message to search. For the other entries the logger is
            // never searched.
            const bool found = raw ? entries.msg(i).contains(text, Qt::CaseInsensitive)
                                   : entries.level(i).contains(text, Qt::CaseInsensitive) ||
                                         entries.ts(i).contains(text, Qt::CaseInsensitive) ||
                                         entries.msg(i).contains(text, Qt::CaseInsensitive);
            if (!found)
                continue;
        }
        rows.push_back(i);
    }
    return rows;
}
