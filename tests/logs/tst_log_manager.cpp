// Collecting the named loggers' records, saving them to the day's file (including across
// midnight), the save timer's guard, "app_log.txt", and every writer of a log file replacing a
// link planted in the file's place instead of writing through it.
#include "logs/FileUtils.h"
#include "logs/FolderUtils.h"
#include "logs/LogCategories.h"
#include "logs/LogEntries.h"
#include "logs/LogManager.h"
#include "logs/LogManager2.h"
#include "platform/PlatformLog.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

namespace {

// Empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses local time in exactly "yyyy-MM-dd HH:mm:ss". Any other form gives an invalid QDateTime.
QDateTime at(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// init removes the log folder without recreating it, so every writer under test must create the
// folder itself.
class TestLogManager : public QObject {
    Q_OBJECT

private slots:
    void init();

    void savedLinesAreCompactJsonInKeyOrder();
    void recordsSavedAfterMidnightLandInTheNewDay();
    void batchesAppendToTheSameDay();
    void batchAfterATornLineStartsOnItsOwnLine();
    void namedLoggersAreCollectedDebugStaysOnConsole();
    void recordsFromAWorkerThreadArrive();
    void tickWithoutRecordsTouchesNoFile();
    void activateTwiceIsRefused();
    void timestampOfNewEntries();
    void appLogLinesAndDeletion();
    void failedAppendLosesOnlyThatBatch();
    void writersReplaceAPlantedLink_data();
    void writersReplaceAPlantedLink();
};

void TestLogManager::init() {
    QDir(LogManager::getLogDir()).removeRecursively();
}

void TestLogManager::savedLinesAreCompactJsonInKeyOrder() {
    LogManager manager;
    // The clock fixes "now", which chooses the day file. Each entry's ts is written as given.
    manager.setClock([] { return at("2024-05-07 13:00:00"); });
    QCoro::waitFor(manager.saveLogEntry({
        LogEntry(QStringLiteral("INFO"), QStringLiteral("MinerBridge"), QStringLiteral("poll ok"),
                 QStringLiteral("2024-05-07 12:59:59.123")),
        LogEntry(QStringLiteral("Level.WARNING"), QStringLiteral("DaemonBridge"),
                 QStringLiteral("say \"hi\"\n\t数据"), QStringLiteral("2024-05-07 12:59:59.456789")),
    }));
    const QString path = QDir(LogManager::getLogDir()).filePath(QStringLiteral("2024-05-07"));
    QCOMPARE(LogManager::getLogFilePath(at("2024-05-07 13:00:00")), path);
    // Keys appear in the order level, ts, msg, logger, with no spaces. "Level.WARNING" is written
    // as "WARNING". Quote, newline and tab are escaped, other text is raw UTF-8, and each record
    // ends in "\n".
    const QByteArray expected =
        R"({"level":"INFO","ts":"2024-05-07 12:59:59.123","msg":"poll ok","logger":"MinerBridge"})"
        "\n"
        R"({"level":"WARNING","ts":"2024-05-07 12:59:59.456789","msg":"say \"hi\"\n\t)"
        "\xe6\x95\xb0\xe6\x8d\xae"
        R"(","logger":"DaemonBridge"})"
        "\n";
    QCOMPARE(readAll(path), expected);
}

void TestLogManager::recordsSavedAfterMidnightLandInTheNewDay() {
    LogManager manager;
    manager.addEntry(LogEntry(QStringLiteral("INFO"), QStringLiteral("MinerInfo"), QStringLiteral("late"),
                              QStringLiteral("2024-05-07 23:59:58.000")));
    // The record's ts is 7 May but the clock at save time says 8 May. The file is chosen by the
    // clock, so the record lands in the 8 May file.
    manager.setClock([] { return at("2024-05-08 00:00:01"); });
    manager.saveCollected();
    // The collected list is empty as soon as saveCollected returns. The file is written later,
    // hence the polling QTRY_VERIFY.
    QVERIFY(manager.entries().isEmpty());
    const QString newDay = QDir(LogManager::getLogDir()).filePath(QStringLiteral("2024-05-08"));
    QTRY_VERIFY(QFile::exists(newDay));
    QVERIFY(readAll(newDay).contains("\"ts\":\"2024-05-07 23:59:58.000\""));
    QVERIFY(!QFile::exists(QDir(LogManager::getLogDir()).filePath(QStringLiteral("2024-05-07"))));
}

void TestLogManager::batchesAppendToTheSameDay() {
    LogManager manager;
    manager.setClock([] { return at("2024-05-07 10:00:00"); });
    for (int i = 0; i < 3; ++i)
        QCoro::waitFor(manager.saveLogEntry(
            {LogEntry(QStringLiteral("INFO"), QStringLiteral("DaemonBridge"), QString::number(i))}));
    const QList<QByteArray> lines =
        readAll(LogManager::getLogFilePath(at("2024-05-07 10:00:00"))).split('\n');
    // Three records plus the empty piece after the final newline give four parts. Part 2 is the
    // third save.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(2).contains("\"msg\":\"2\""));
    QVERIFY(lines.at(3).isEmpty());
}

void TestLogManager::batchAfterATornLineStartsOnItsOwnLine() {
    // The last batch was cut short in the middle of a record (a kill, a full disk).
    const QString path = LogManager::getLogFilePath(at("2024-05-08 10:00:00"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile torn(path);
    QVERIFY(torn.open(QIODevice::WriteOnly));
    // The file ends with a partial record and no newline.
    torn.write(R"({"level":"INFO","logger":"DaemonBridge","msg":"whole","ts":"2024-05-08 09:59:59"})"
               "\n{\"level\":\"INF");
    torn.close();
    LogManager manager;
    manager.setClock([] { return at("2024-05-08 10:00:00"); });
    QCoro::waitFor(
        manager.saveLogEntry({LogEntry(QStringLiteral("INFO"), QStringLiteral("DaemonBridge"), "after")}));
    QString error;
    // Lenient mode reads past bad lines, and isRaw marks the entries kept as raw text. Exactly two
    // whole records and one unreadable line means the new record was started on a fresh line
    // rather than joined to the torn one.
    const LogEntries read = LogEntries::readFile(path, &error, LogEntries::Mode::Lenient);
    QStringList whole; // newest first
    for (qsizetype i = 0; i < read.size(); ++i)
        if (!read.isRaw(i))
            whole << read.msg(i);
    QCOMPARE(whole, QStringList({QStringLiteral("after"), QStringLiteral("whole")}));
    QCOMPARE(read.unreadable(), 1);
}

void TestLogManager::namedLoggersAreCollectedDebugStaysOnConsole() {
    LogManager manager;
    // init must create the log folder and begin collecting.
    QCoro::waitFor(manager.init());
    QVERIFY(QDir(LogManager::getLogDir()).exists());
    qCInfo(lcMinerBridge) << "income polled";
    qCWarning(lcDaemonBridge) << "state poll failed";
    qCDebug(lcMinerInfo) << "debug only";
    // Only the INFO and WARNING records from the named categories are expected. The debug record
    // and the uncategorised one are not collected. They appear immediately and in order, with no
    // waiting.
    qInfo() << "uncategorised";
    QCOMPARE(manager.entries().size(), 2);
    QCOMPARE(manager.entries().at(0).level, QStringLiteral("INFO"));
    QCOMPARE(manager.entries().at(0).logger, QStringLiteral("MinerBridge"));
    QCOMPARE(manager.entries().at(0).msg, QStringLiteral("income polled"));
    QCOMPARE(manager.entries().at(1).level, QStringLiteral("WARNING"));
    QCOMPARE(manager.entries().at(1).logger, QStringLiteral("DaemonBridge"));

    manager.setClock([] { return at("2024-06-01 08:00:00"); });
    manager.saveCollected();
    const QString path = LogManager::getLogFilePath(at("2024-06-01 08:00:00"));
    // Two records give two lines. The first must start with level then ts, in compact form.
    QTRY_VERIFY(readAll(path).count('\n') == 2);
    const QByteArray first = readAll(path).split('\n').first();
    const QJsonObject object = QJsonDocument::fromJson(first).object();
    QCOMPARE(object.value(QStringLiteral("logger")).toString(), QStringLiteral("MinerBridge"));
    QVERIFY(first.startsWith("{\"level\":\"INFO\",\"ts\":\""));
}

void TestLogManager::recordsFromAWorkerThreadArrive() {
    LogManager manager;
    QCoro::waitFor(manager.init());
    // The record is logged on a pool thread. It may reach the manager after the worker finishes,
    // so the count is polled.
    QtConcurrent::run([] { qCInfo(lcMinerInfo) << "from a worker"; }).waitForFinished();
    QTRY_COMPARE(manager.entries().size(), 1);
    QCOMPARE(manager.entries().first().msg, QStringLiteral("from a worker"));
}

void TestLogManager::tickWithoutRecordsTouchesNoFile() {
    LogManager manager;
    QCoro::waitFor(manager.init());
    // With nothing collected, saving must create no file. The 50 ms wait gives any background
    // write time to appear.
    manager.saveCollected();
    QTest::qWait(50);
    QCOMPARE(QDir(LogManager::getLogDir()).entryList(QDir::Files), QStringList());
}

void TestLogManager::activateTwiceIsRefused() {
    LogManager manager;
    manager.activate();
    QVERIFY(manager.isActive());
    try {
        // A second activate must throw std::logic_error with exactly this text and leave the
        // manager active.
        manager.activate();
        QFAIL("a second activate was accepted");
    } catch (const std::logic_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("log manager already been activated"));
    }
    QVERIFY(manager.isActive());
}

void TestLogManager::timestampOfNewEntries() {
    using namespace std::chrono;
    const QDateTime local(QDate(2024, 5, 7), QTime(13, 45, 12, 345));
    // base is the local wall time converted to a system_clock point. Whole milliseconds give three
    // fraction digits. Extra microseconds give six, zero-padded, so +5 µs gives ".345005".
    const system_clock::time_point base{milliseconds(local.toMSecsSinceEpoch())};
    QCOMPARE(LogEntry::timestamp(base), QStringLiteral("2024-05-07 13:45:12.345"));
    QCOMPARE(LogEntry::timestamp(base + microseconds(678)), QStringLiteral("2024-05-07 13:45:12.345678"));
    QCOMPARE(LogEntry::timestamp(base + microseconds(5)), QStringLiteral("2024-05-07 13:45:12.345005"));
    const LogEntry fresh(QStringLiteral("INFO"), QStringLiteral("MinerInfo"), QStringLiteral("m"));
    // A fresh entry's ts must match one of the two forms.
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"))
                .match(fresh.ts)
                .hasMatch());
}

void TestLogManager::appLogLinesAndDeletion() {
    const QString path = FileUtils::logFilePath();
    QFile::remove(path);
    QCoro::waitFor(FileUtils::instance().writeToLogFile(QStringLiteral("getDiskSpace=12")));
    QCoro::waitFor(
        FileUtils::instance().writeToLogFile(QStringLiteral("LaunchAfterCommand:\uFF1A\ntwo lines")));
    const QString text = QString::fromUtf8(readAll(path));
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d: getDiskSpace=12\\n"
                                "\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d: LaunchAfterCommand:\uFF1A\\n"
                                "two lines\\n$"))
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
    QCOMPARE(FileUtils::formatLine(at("2024-05-07 13:45:12"), QStringLiteral("m")),
             QByteArray("2024-05-07_13-45-12: m\n"));

    // Each outcome of deleteLogFile logs its own debug text. Deleting a file that does not exist
    // is reported, not thrown.
    QTest::ignoreMessage(QtDebugMsg, "Log file deleted successfully");
    QCoro::waitFor(FileUtils::instance().deleteLogFile());
    QVERIFY(!QFile::exists(path));
    QTest::ignoreMessage(QtDebugMsg, "Log file does not exist");
    QCoro::waitFor(FileUtils::instance().deleteLogFile());
}

void TestLogManager::failedAppendLosesOnlyThatBatch() {
    LogManager manager;
    manager.setClock([] { return at("2024-05-09 10:00:00"); });
    const QString path = LogManager::getLogFilePath(at("2024-05-09 10:00:00"));
    QDir().mkpath(path); // a folder where the day's file belongs: the append fails
    QCoro::waitFor(
        manager.saveLogEntry({LogEntry(QStringLiteral("INFO"), QStringLiteral("MinerInfo"), "lost")}));
    // Once the folder is gone, the next save must succeed. The file holding one line with "kept"
    // shows the failed batch was dropped, not retried.
    QDir().rmdir(path);
    QCoro::waitFor(
        manager.saveLogEntry({LogEntry(QStringLiteral("INFO"), QStringLiteral("MinerInfo"), "kept")}));
    const QByteArray text = readAll(path);
    QCOMPARE(text.count('\n'), 1);
    QVERIFY(text.contains("kept"));
}

void TestLogManager::writersReplaceAPlantedLink_data() {
    QTest::addColumn<QString>("writer");
    QTest::newRow("app_log.txt") << "app";
    QTest::newRow("app_log.txt, shell utilities' writer") << "platform";
    QTest::newRow("day file") << "day";
    QTest::newRow("edge.log, trimmed") << "trim";
    // In this row edge.log is a real file and the link is planted at its ".tmp" name.
    QTest::newRow("edge.log, trimmed, link at a temporary name") << "trim beside";
}

void TestLogManager::writersReplaceAPlantedLink() {
    QFETCH(QString, writer);
    const auto record = [](const char *ts, const char *msg) {
        return LogEntry(QStringLiteral("INFO"), QStringLiteral("edge"), QString::fromLatin1(msg),
                        QString::fromLatin1(ts))
                   .toJsonLine() +
               '\n';
    };
    const QByteArray oldLine = record("2024-05-01 12:00:00.000", "old");
    const QByteArray newLine = record("2024-05-10 12:00:00.000", "new");
    // A file elsewhere, and a link to it planted where a log file belongs.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    // The target holds both an old and a new record. A writer that wrote or trimmed through the
    // link would change these bytes.
    const QByteArray precious = oldLine + newLine;
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(precious);
    }
    const QDateTime day = at("2024-05-07 13:00:00");
    QString path; // the log file written
    if (writer == QLatin1String("app") || writer == QLatin1String("platform"))
        path = FileUtils::logFilePath();
    else if (writer == QLatin1String("day"))
        path = LogManager::getLogFilePath(day);
    else
        path = LogManager::getEdgeLog();
    const QString link = writer == QLatin1String("trim beside") ? path + QStringLiteral(".tmp") : path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QFile::remove(link);
    // The test stops here if the link cannot be created.
    QVERIFY(QFile::link(target, link));

    QByteArray expected; // what the file at `path` holds afterwards
    if (writer == QLatin1String("app")) {
        QCoro::waitFor(FileUtils::instance().writeToLogFile(QStringLiteral("one line")));
        expected = "one line\n";
    } else if (writer == QLatin1String("platform")) {
        PlatformLog::setWriter({});
        PlatformLog::appLog(QStringLiteral("one line"));
        expected = "one line\n";
    } else if (writer == QLatin1String("day")) {
        LogManager manager;
        manager.setClock([day] { return day; });
        QCoro::waitFor(manager.saveLogEntry(
            {LogEntry(QStringLiteral("INFO"), QStringLiteral("MinerInfo"), QStringLiteral("one line"))}));
        // The day file holds a JSON record, so only a fragment is matched.
        expected = "\"msg\":\"one line\"";
    } else {
        // For "trim beside", edge.log gets both records while ".tmp" is the link. At 2024-05-10
        // 15:30, trimFile keeps only the new record.
        if (link != path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(precious);
        }
        QString error;
        QVERIFY2(LogManager2::trimFile(path, QDateTime(QDate(2024, 5, 10), QTime(15, 30)), &error),
                 qPrintable(error));
        expected = newLine;
    }

    // The log is a file of its own in place of the link; the link's target is untouched.
    const QFileInfo info(path);
    // Afterwards the log path must be a regular file of its own, hold the expected text without
    // the old record, and leave the target unchanged.
    QVERIFY(!info.isSymLink());
    QVERIFY(info.isFile());
    const QByteArray written = readAll(path);
    QVERIFY2(written.contains(expected) && !written.contains("\"old\""), written.constData());
    QCOMPARE(readAll(target), precious);
    // Removes the planted ".tmp" link in case it is still there.
    if (link != path)
        QFile::remove(link);
}

QTEST_GUILESS_MAIN(TestLogManager)
#include "tst_log_manager.moc"
