/*
 * Turns the marker left by a run that died on a fatal signal into a Record and keeps it for one
 * later reader. collect reads at most kMaxMarkerBytes of the marker and has parse read its
 * key=value lines. It then renames the marker to the seen name, so the next start does not report
 * it again, and stores the record in the shared _notice. logLine words a record for the log, and
 * takeNotice hands the stored record out once.
 */
#include "services/LastRunCrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

// Shared by collect, takeNotice and setNotice; empty until a marker is collected or a record is
// set.
std::optional<LastRunCrash::Record> LastRunCrash::_notice;

namespace {

// A word of letters, digits, '_', '-' and '.', at most `limit` long; empty otherwise.
QString plainWord(const QByteArray &value, int limit) {
    // With limit 16, "SIGSEGV" passes, while "SIG SEGV" fails at the space and gives an empty
    // string.
    if (value.isEmpty() || value.size() > limit)
        return {};
    for (const char c : value) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok)
            return {};
    }
    return QString::fromLatin1(value);
}

} // namespace

LastRunCrash::Record LastRunCrash::parse(const QByteArray &text) {
    Record record;
    // Only the first kMaxMarkerBytes bytes count, whatever the caller passes. A line without '=',
    // or starting with '=' (index 0, as in "=5"), is skipped.
    for (const QByteArray &raw : text.left(kMaxMarkerBytes).split('\n')) {
        const qsizetype equals = raw.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = raw.left(equals).trimmed();
        const QByteArray value = raw.mid(equals + 1).trimmed();
        bool ok = false;
        if (key == "signal") {
            const int number = value.toInt(&ok);
            // Only 1 to 127 are kept; "0", "200" or "abc" leave signal at 0, which logLine words
            // as "a fatal signal".
            if (ok && number > 0 && number < 128)
                record.signal = number;
        } else if (key == "name") {
            record.signalName = plainWord(value, 16);
        } else if (key == "time") {
            const qint64 seconds = value.toLongLong(&ok);
            if (ok && seconds > 0)
                record.time = seconds;
        } else if (key == "engine_call") {
            // Only the exact value "1" marks an engine call; "true" or "2" leave it false.
            record.inEngine = value == "1";
        } else if (key == "method") {
            record.method = plainWord(value, 63);
        }
    }
    // The method is kept only together with inEngine: "engine_call=0" drops any method, and
    // "engine_call=1" without a readable method gives "unknown".
    if (!record.inEngine)
        record.method.clear();
    else if (record.method.isEmpty())
        record.method = QStringLiteral("unknown");
    return record;
}

std::optional<LastRunCrash::Record> LastRunCrash::collect(const QString &folder) {
    const QDir dir(folder);
    QFile marker(dir.filePath(markerName));
    if (!marker.exists())
        return std::nullopt;
    QByteArray text;
    // A marker that exists but cannot be opened leaves text empty, so a default record is still
    // kept and moved aside.
    if (marker.open(QIODevice::ReadOnly)) {
        text = marker.read(kMaxMarkerBytes);
        marker.close();
    }
    const Record record = parse(text);
    // Told once: the marker goes aside, replacing the one of an earlier crash.
    const QString seen = dir.filePath(seenName);
    // QFile::rename does not overwrite, so the older seen copy goes first. If the rename still
    // fails, the marker is deleted, so the same crash is not reported on every start.
    QFile::remove(seen);
    if (!QFile::rename(marker.fileName(), seen))
        QFile::remove(marker.fileName());
    _notice = record;
    return record;
}

QString LastRunCrash::logLine(const Record &record) {
    // Example: signal 11, name "SIGSEGV", time 0 and engine method "foo" give "the previous run
    // ended by signal 11 (SIGSEGV) inside the engine call foo".
    QString what =
        record.signal > 0 ? QStringLiteral("signal %1").arg(record.signal) : QStringLiteral("a fatal signal");
    if (!record.signalName.isEmpty())
        what += QStringLiteral(" (%1)").arg(record.signalName);
    QString line = QStringLiteral("the previous run ended by %1").arg(what);
    if (record.time > 0)
        line += QStringLiteral(" at %1").arg(
            QDateTime::fromSecsSinceEpoch(record.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (record.inEngine)
        line += QStringLiteral(" inside the engine call %1").arg(record.method);
    else
        line += QStringLiteral(" outside any engine call");
    return line;
}

std::optional<LastRunCrash::Record> LastRunCrash::takeNotice() {
    // Moving from an optional leaves it engaged with a moved-from Record, so the reset is what
    // makes a second call answer empty.
    std::optional<Record> taken = std::move(_notice);
    _notice.reset();
    return taken;
}

void LastRunCrash::setNotice(std::optional<Record> record) {
    _notice = std::move(record);
}
