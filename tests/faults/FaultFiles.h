#pragma once
// What the fault writer writes and how its parent reads it back after a kill or a full disk:
// the names, and one check per kind of file through the client's own readers. A check answers
// the newest value the file holds, or throws std::runtime_error saying why the file is not
// what a new start of the client could use.

#include "bridge/DaemonCfgs.h"
#include "bridge/KvMap.h"
#include "logs/LogEntries.h"
#include "store/BoxStore.h"
#include "store/PreferencesStore.h"
#include "store/TableHistoryAdapter.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace FaultFiles {

constexpr int kLogBatch = 120;

inline QString prefsPath(const QString &dir) {
    return QDir(dir).filePath(QStringLiteral("preferences.json"));
}
inline QString counterKey() {
    return QStringLiteral("counter");
}
inline QString historyBox() {
    return QStringLiteral("path_history");
}
inline QString historyKey(qint64 n) {
    return QStringLiteral("%1").arg(1700000000000 + n);
}
inline QString logMessage(qint64 n, int i) {
    return QStringLiteral("batch %1 line %2 ").arg(n).arg(i);
}

inline void fail(const QString &why) {
    throw std::runtime_error(why.toStdString());
}

// The preferences load as the client loads them; the counter they hold (0 when none yet).
inline qint64 checkPrefs(const QString &path) {
    PreferencesStore store(path);
    store.load();
    return store.getString(counterKey()).value_or(QStringLiteral("0")).toLongLong();
}

// Every record from 1 up to the newest is there and decodes; the newest one's number.
inline qint64 checkHistory(const QString &folder) {
    BoxStore box(folder);
    box.open();
    const QHash<QString, QByteArray> rows = box.openBox(historyBox());
    qint64 newest = 0;
    while (rows.contains(historyKey(newest + 1)))
        ++newest;
    if (rows.size() != newest)
        fail(QStringLiteral("%1 records, but only 1..%2 in a row").arg(rows.size()).arg(newest));
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (!TableHistoryAdapter::read(it.value()))
            fail(QStringLiteral("record %1 does not decode").arg(it.key()));
    return newest;
}

// The node configuration reads as TOML, merges over the defaults and holds every section;
// the upload traffic limit is the value written.
inline qint64 checkConfig(const QString &path, const QString &assetConfig) {
    KvMap defaults = KvMap::parseFile(assetConfig);
    if (!QFileInfo::exists(path))
        return 0;
    const KvMap user = KvMap::parseFile(path);
    DaemonCfgs::mergeToml(defaults, user);
    for (const std::string &section : DaemonCfgs::sectionNames())
        if (user.section(section) == nullptr)
            fail(QStringLiteral("no section %1").arg(QString::fromStdString(section)));
    const DaemonCfgs cfgs(defaults);
    return cfgs.netflowUp();
}

// Every batch from 1 up to the newest is whole (all its lines, each a well-formed entry); a
// torn last line of a batch that was never reported saved may follow it. The newest whole
// batch's number.
inline qint64 checkLogs(const QString &path) {
    if (!QFileInfo::exists(path))
        return 0;
    QString error;
    const LogEntries entries = LogEntries::readFile(path, &error, LogEntries::Mode::Lenient);
    if (!error.isEmpty())
        fail(error);
    static const QRegularExpression line(QStringLiteral("^batch (\\d+) line (\\d+) "));
    QHash<qint64, QSet<int>> lines;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.isRaw(i))
            continue;
        const QRegularExpressionMatch m = line.match(entries.at(i).msg);
        if (m.hasMatch())
            lines[m.captured(1).toLongLong()].insert(m.captured(2).toInt());
    }
    qint64 newest = 0;
    while (lines.value(newest + 1).size() == kLogBatch)
        ++newest;
    return newest;
}

} // namespace FaultFiles
