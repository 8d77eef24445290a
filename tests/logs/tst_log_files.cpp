// Reading log files (order, missing file, malformed lines, large files), trimming "edge.log" at
// the four-day cut-off, and the cleaner of daily files.
#include "logs/FolderUtils.h"
#include "logs/IsoDateTime.h"
#include "logs/LogLineParser.h"
#include "logs/LogManager.h"
#include "logs/LogManager2.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Awaits the read and returns the message of any std::exception it throws, so a test can search
// the text. An empty string means the task finished without throwing. Other exception types are
// not caught here.
QCoro::Task<QString> errorOf(QCoro::Task<LogEntries> task) {
    try {
        co_await task;
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

// Creates any missing parent folders first. Truncate makes a second write to the same path replace
// the content, which largeFileReadInHalvesKeepsOrder relies on when it rewrites the grown file. A
// failed QVERIFY only returns from this helper, so the calling test keeps running after recording
// the failure.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Gives empty bytes when the file cannot be opened, so a missing file and an empty file compare
// alike.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds one record with level INFO and logger "edge" in the form LogEntry writes it. The trailing
// newline lets records be joined by plain concatenation.
QByteArray line(const QString &ts, const QString &msg) {
    return LogEntry(QStringLiteral("INFO"), QStringLiteral("edge"), msg, ts).toJsonLine() + '\n';
}

} // namespace

// Every slot works in the real folder from LogManager::getLogDir. init empties it before each
// test, so files left by one test never reach the next.
class TestLogFiles : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readMissingFileIsEmpty();
    void readGivesNewestFirst();
    void parserAgreesWithAJsonDecoder_data();
    void parserAgreesWithAJsonDecoder();
    void malformedLineFailsTheRead_data();
    void malformedLineFailsTheRead();
    void largeFileReadInHalvesKeepsOrder();
    void isoTimes_data();
    void isoTimes();
    void trimKeepsLinesAfterTheCutOff();
    void trimOfMissingFileAnswers();
    void malformedEdgeLogIsLeftUnchanged();
    void cleanerNeedsEightDailyFiles_data();
    void cleanerNeedsEightDailyFiles();
    void cleanerKeepsTheLastSevenDays();
};

void TestLogFiles::init() {
    // The folder is removed and then recreated, so each test starts with it existing and empty.
    QDir(LogManager::getLogDir()).removeRecursively();
    QDir().mkpath(LogManager::getLogDir());
}

void TestLogFiles::readMissingFileIsEmpty() {
    // A path that does not exist reads as an empty list rather than throwing, unlike a file with a
    // bad line.
    const LogEntries entries = QCoro::waitFor(
        LogManager::readLogEntries(QDir(LogManager::getLogDir()).filePath(QStringLiteral("nope"))));
    QVERIFY(entries.isEmpty());
}

void TestLogFiles::readGivesNewestFirst() {
    const QString path = LogManager::getEdgeLog();
    // Blank lines and white space at both ends are dropped; a CRLF line break is fine.
    writeFile(path, "\n  " +
                        line(QStringLiteral("2024-05-07 10:00:00.000"), QStringLiteral("first")).trimmed() +
                        "\r\n\n" + line(QStringLiteral("2024-05-07 10:00:01.000"), QStringLiteral("second")) +
                        "\n\n");
    const LogEntries entries = QCoro::waitFor(LogManager::readLogEntries(path));
    QCOMPARE(entries.size(), 2);
    // Index 0 is the line written last in the file: the read returns newest first.
    QCOMPARE(entries.at(0).msg, QStringLiteral("second"));
    QCOMPARE(entries.at(1).msg, QStringLiteral("first"));
    QCOMPARE(entries.at(1).level, QStringLiteral("INFO"));
    QCOMPARE(entries.at(1).logger, QStringLiteral("edge"));
    QCOMPARE(entries.at(1).ts, QStringLiteral("2024-05-07 10:00:00.000"));
}

// Each row is one line that the hand-written parser must read exactly as QJsonDocument plus
// LogEntry::fromJson reads it. The rows cover key order, spacing, escapes including a surrogate
// pair, extra keys of every JSON type, and a repeated key, where both must keep "b".
void TestLogFiles::parserAgreesWithAJsonDecoder_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("compact") << QByteArray(R"({"level":"INFO","ts":"t","msg":"m","logger":"l"})");
    QTest::newRow("spaced, other order")
        << QByteArray(R"( { "logger" : "l" , "msg":"m", "ts":"t" ,"level":"WARNING" } )");
    QTest::newRow("escapes") << QByteArray(
        R"({"level":"INFO","ts":"t","msg":"a\"b\\c\/d\n\t\u00e9\ud83d\ude00","logger":"l"})");
    QTest::newRow("UTF-8") << QByteArray(
        "{\"level\":\"INFO\",\"ts\":\"t\",\"msg\":\"\xe6\x95\xb0\",\"logger\":\"l\"}");
    QTest::newRow("extra keys of every kind") << QByteArray(
        R"({"level":"INFO","n":-1.5e3,"a":[1,{"x":null},true,false],"ts":"t","msg":"m","logger":"l","o":{}})");
    QTest::newRow("repeated key, last wins")
        << QByteArray(R"({"level":"INFO","ts":"t","msg":"a","msg":"b","logger":"l"})");
}

void TestLogFiles::parserAgreesWithAJsonDecoder() {
    QFETCH(QByteArray, text);
    LogLineParser parser;
    LogEntry parsed;
    QString error;
    // The parser's error text is printed if it refuses a row, so a failure shows the reason.
    QVERIFY2(parser.parse(text, parsed, error), qPrintable(error));
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    // Equality of the two entries needs LogEntry's operator==.
    QCOMPARE(parsed, LogEntry::fromJson(object));
}

// Each row holds a bad line and a fragment that the thrown message must contain. The check is by
// substring, so the surrounding wording may vary.
void TestLogFiles::malformedLineFailsTheRead_data() {
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("plain text") << QStringLiteral("not a JSON object");
    QTest::newRow("array") << QByteArray(R"(["INFO","t","m","l"])") << QStringLiteral("not a JSON object");
    QTest::newRow("number as msg") << QByteArray(R"({"level":"INFO","ts":"t","msg":3,"logger":"l"})")
                                   << QStringLiteral("\"msg\" is not a text");
    QTest::newRow("missing logger") << QByteArray(R"({"level":"INFO","ts":"t","msg":"m"})")
                                    << QStringLiteral("\"logger\" is missing");
    QTest::newRow("cut short") << QByteArray(R"({"level":"INFO","ts":"t","msg":"m)")
                               << QStringLiteral("unterminated");
    QTest::newRow("trailing text") << QByteArray(R"({"level":"INFO","ts":"t","msg":"m","logger":"l"}x)")
                                   << QStringLiteral("after the JSON object");
    QTest::newRow("blank line") << QByteArray("   ") << QStringLiteral("not a JSON object");
    QTest::newRow("bad escape") << QByteArray(R"({"level":"INFO","ts":"t","msg":"\q","logger":"l"})")
                                << QStringLiteral("bad escape");
}

void TestLogFiles::malformedLineFailsTheRead() {
    QFETCH(QByteArray, bad);
    QFETCH(QString, reason);
    const QString path = QDir(LogManager::getLogDir()).filePath(QStringLiteral("2024-05-07"));
    // The bad line sits between two good ones, so the read must fail even when the bad line is
    // neither first nor last.
    writeFile(path, line(QStringLiteral("2024-05-07 10:00:00.000"), QStringLiteral("good")) + bad + "\n" +
                        line(QStringLiteral("2024-05-07 10:00:01.000"), QStringLiteral("good")));
    const QString error = QCoro::waitFor(errorOf(LogManager::readLogEntries(path)));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestLogFiles::largeFileReadInHalvesKeepsOrder() {
    const QString path = QDir(LogManager::getLogDir()).filePath(QStringLiteral("2024-05-08"));
    QByteArray content;
    const int count = 120000; // about 12 MB: read in two halves
    content.reserve(count * 110);
    for (int i = 0; i < count; ++i)
        content += line(
            QStringLiteral("2024-05-08 10:00:00.000"),
            QStringLiteral("line %1 with some padding to make it longer").arg(i, 7, 10, QLatin1Char('0')));
    // 8 << 20 is 8,388,608 bytes. The test requires the content to exceed that before treating it
    // as a large file.
    QVERIFY(content.size() > (8 << 20));
    writeFile(path, content);
    const LogEntries entries = QCoro::waitFor(LogManager::readLogEntries(path));
    QCOMPARE(entries.size(), count);
    // Every 997th entry is checked. With newest first, entry i holds line count-1-i. For example,
    // entry 0 holds 0119999 and entry 997 holds 0119002.
    for (int i = 0; i < count; i += 997)
        QVERIFY(entries.at(i).msg.startsWith(
            QStringLiteral("line %1 ").arg(count - 1 - i, 7, 10, QLatin1Char('0'))));
    // The oldest line, number 0, must come last.
    QCOMPARE(entries.last().msg.left(12), QStringLiteral("line 0000000"));

    // A bad line in the second half fails the whole read.
    content += "{}\n";
    content += line(QStringLiteral("2024-05-08 10:00:00.000"), QStringLiteral("after"));
    writeFile(path, content);
    QVERIFY(QCoro::waitFor(errorOf(LogManager::readLogEntries(path))).contains(QStringLiteral("missing")));
}

// Each row gives the text, the expected instant, and the microseconds within the second. Rows
// built without a zone use the machine's local time. The "UTC" and "offset" rows are fixed
// instants.
void TestLogFiles::isoTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::addColumn<int>("micros");
    const QDateTime local(QDate(2024, 5, 7), QTime(13, 45, 12));
    QTest::newRow("engine form") << QStringLiteral("2024-05-07 13:45:12.345") << local.addMSecs(345)
                                 << 345000;
    QTest::newRow("microseconds") << QStringLiteral("2024-05-07 13:45:12.345678") << local.addMSecs(345)
                                  << 345678;
    QTest::newRow("T and no fraction") << QStringLiteral("2024-05-07T13:45:12") << local << 0;
    QTest::newRow("date only") << QStringLiteral("2024-05-07") << QDateTime(QDate(2024, 5, 7), QTime(0, 0))
                               << 0;
    QTest::newRow("UTC") << QStringLiteral("2024-05-07T13:45:12Z")
                         << QDateTime(QDate(2024, 5, 7), QTime(13, 45, 12), Qt::UTC) << 0;
    QTest::newRow("offset") << QStringLiteral("2024-05-07T13:45:12+02:00")
                            << QDateTime(QDate(2024, 5, 7), QTime(11, 45, 12), Qt::UTC) << 0;
    QTest::newRow("basic form") << QStringLiteral("20240507T134512") << local << 0;
    QTest::newRow("not a date") << QStringLiteral("edge.log") << QDateTime() << 0;
    QTest::newRow("month 13") << QStringLiteral("2024-13-01") << QDateTime() << 0;
    // A date followed by a suffix must fail as a whole; matching a prefix is not enough.
    QTest::newRow("date with suffix") << QStringLiteral("2024-05-07.log") << QDateTime() << 0;
}

void TestLogFiles::isoTimes() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QFETCH(int, micros);
    // The result is microseconds since the epoch. Dividing by 1000 must equal the expected
    // milliseconds, and the remainder modulo 1,000,000 is the fraction. For example, ".345678"
    // gives 345678.
    const std::optional<qint64> parsed = IsoDateTime::parseMicros(text);
    // An invalid expected QDateTime marks the rows that must not parse.
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed) {
        QCOMPARE(*parsed / 1000, expected.toMSecsSinceEpoch());
        QCOMPARE(int(*parsed % 1000000), micros);
    }
}

void TestLogFiles::trimKeepsLinesAfterTheCutOff() {
    const QDateTime now(QDate(2024, 5, 10), QTime(15, 30));
    // 2024-05-10 15:30 gives a cut-off at midnight at the start of 2024-05-06.
    QCOMPARE(LogManager2::cutOff(now), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    const QString path = LogManager::getEdgeLog();
    const QByteArray kept =
        line(QStringLiteral("2024-05-06 00:00:00.001"), QStringLiteral("just after")) +
        line(QStringLiteral("2024-05-06 00:00:01.000"), QStringLiteral("a second after")) +
        line(QStringLiteral("2024-05-10 15:00:00.000"), QStringLiteral("today"));
    // Old lines, a line exactly at the cut-off, a blank line, and a CRLF after the first kept
    // line. The result must equal `kept` byte for byte. So a line at the cut-off is dropped, 1 ms
    // later is kept, blank lines go, and the CRLF comes back as "\n".
    writeFile(path, line(QStringLiteral("2024-05-01 12:00:00.000"), QStringLiteral("old")) +
                        line(QStringLiteral("2024-05-06 00:00:00.000"), QStringLiteral("at the cut-off")) +
                        "\n" + kept.left(kept.indexOf('\n')) + "\r\n" + kept.mid(kept.indexOf('\n') + 1));
    QCoro::waitFor(LogManager2::deleteOldLogsInParallel({path}, now));
    QCOMPARE(readAll(path), kept);
    // No ".tmp" file beside edge.log may remain after the trim.
    QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
}

void TestLogFiles::trimOfMissingFileAnswers() {
    const QString path = LogManager::getEdgeLog();
    // Called without a time on two files that do not exist. The call must complete, and neither
    // the files nor a ".tmp" may be created.
    QCoro::waitFor(LogManager2::deleteOldLogsInParallel({path, path + QStringLiteral("2")}));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
}

void TestLogFiles::malformedEdgeLogIsLeftUnchanged() {
    const QString path = LogManager::getEdgeLog();
    // The middle record's ts is not a time. trimFile must fail, name that value in its error, and
    // leave every byte in place, including the old record it would otherwise drop.
    const QByteArray content = line(QStringLiteral("2024-05-01 12:00:00.000"), QStringLiteral("old")) +
                               R"({"level":"INFO","ts":"yesterday","msg":"m","logger":"edge"})" + "\n" +
                               line(QStringLiteral("2024-05-10 12:00:00.000"), QStringLiteral("new"));
    writeFile(path, content);
    // ignoreMessage also makes the test fail if this debug message is not emitted.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error while deleting old logs: ")));
    QString error;
    QVERIFY(!LogManager2::trimFile(path, QDateTime(QDate(2024, 5, 10), QTime(12, 0)), &error));
    QVERIFY(error.contains(QStringLiteral("yesterday")));
    QCOMPARE(readAll(path), content);
}

void TestLogFiles::cleanerNeedsEightDailyFiles_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("left");
    // Seven day files older than a month all survive. With eight, every one is deleted.
    QTest::newRow("7 month-old files stay") << 7 << 7;
    QTest::newRow("8 month-old files go") << 8 << 0;
}

void TestLogFiles::cleanerNeedsEightDailyFiles() {
    QFETCH(int, files);
    QFETCH(int, left);
    const QDir dir(LogManager::getLogDir());
    const QDate today = QDate::currentDate();
    for (int i = 0; i < files; ++i)
        writeFile(dir.filePath(today.addDays(-30 - i).toString(Qt::ISODate)), "x\n");
    writeFile(dir.filePath(QStringLiteral("edge.log")), "x\n");
    writeFile(dir.filePath(QStringLiteral("notes 2020")), "x\n");
    QDir().mkpath(dir.filePath(today.addDays(-90).toString(Qt::ISODate))); // a folder, not a file
    QCoro::waitFor(FolderUtils::startLogCleaner());
    const QStringList rest = dir.entryList(QDir::Files);
    // The two extra files are "edge.log" and "notes 2020". Both must survive, as must the
    // date-named folder.
    QCOMPARE(rest.size(), left + 2);
    QVERIFY(rest.contains(QStringLiteral("edge.log")));
    QVERIFY(rest.contains(QStringLiteral("notes 2020")));
    QVERIFY(dir.exists(today.addDays(-90).toString(Qt::ISODate)));
    QVERIFY(!FolderUtils::_isValidDateDirectory(dir.filePath(QStringLiteral("edge.log"))));
    // The check goes by name only: "2024-05-07" passes although nothing at that path is created in
    // this test.
    QVERIFY(FolderUtils::_isValidDateDirectory(dir.filePath(QStringLiteral("2024-05-07"))));
}

void TestLogFiles::cleanerKeepsTheLastSevenDays() {
    const QDir dir(LogManager::getLogDir());
    for (int day = 10; day <= 20; ++day)
        writeFile(dir.filePath(QDate(2024, 5, day).toString(Qt::ISODate)), "x\n");
    // With files for May 10 to 20 and a time on May 20, only May 14 to 20 remain: that day and the
    // six before it. ISO names sorted by name come out in date order.
    QCoro::waitFor(FolderUtils::cleanOldLogs(QDateTime(QDate(2024, 5, 20), QTime(10, 0))));
    QStringList expected;
    for (int day = 14; day <= 20; ++day)
        expected << QDate(2024, 5, day).toString(Qt::ISODate);
    QCOMPARE(dir.entryList(QDir::Files, QDir::Name), expected);
}

QTEST_GUILESS_MAIN(TestLogFiles)
#include "tst_log_files.moc"
