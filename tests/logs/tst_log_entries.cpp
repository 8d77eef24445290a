// Reading log files through the fast path for the writers' compact lines and the full parser
// for every other line: on a table of tricky lines both give what the full parser gives (and a
// general JSON decoder, where the line is plain JSON), and a file mixing both kinds of lines
// read in pieces at once gives every entry in the right place.
#include "logs/LogEntries.h"
#include "logs/LogLineParser.h"
#include "logs/LogLineScanner.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <QRandomGenerator>

#include <algorithm>

namespace {

// Opens with truncation so a reused path such as "mixed" or "large" holds only this content, and
// checks that every byte was written; a failure is recorded through the QTest macros.
void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// Builds a line in the compact shape: keys in the order level, ts, msg, logger, with no blanks.
// The texts go in byte for byte, so callers pass JSON-escaped text; for example
// compact("I","t","m","l") gives {"level":"I","ts":"t","msg":"m","logger":"l"}.
QByteArray compact(const QByteArray &level, const QByteArray &ts, const QByteArray &msg,
                   const QByteArray &logger) {
    return "{\"level\":\"" + level + "\",\"ts\":\"" + ts + "\",\"msg\":\"" + msg + "\",\"logger\":\"" +
           logger + "\"}";
}

// Fixes level, ts and logger so that rows differ only in the message text.
QByteArray plain(const QByteArray &msg) {
    return compact("INFO", "2024-05-07 10:00:00.000", msg, "edge");
}

} // namespace

// Each test writes a file into _dir, reads it with LogEntries::readFile and checks the result
// against LogLineParser, which serves as the reference.
class TestLogEntries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fastPathAndFallbackAgree_data();
    void fastPathAndFallbackAgree();
    void mixedFileReadInPiecesMatchesTheParser();
    void mutatedLinesAgreeWithTheParser();
    void emptyAndBlankFiles();
    void entriesAreSharedAndIterable();

private:
    // Holds every file the tests write; QTemporaryDir removes it with its contents when the test
    // object is destroyed.
    QTemporaryDir _dir;
};

void TestLogEntries::initTestCase() {
    QVERIFY(_dir.isValid());
}

// Rows fall into three groups: lines the fast path takes (fast true), valid entries only the full
// parser takes (fast false, entry true), and lines both refuse; json is false where a general JSON
// decoder is not used for comparison.
void TestLogEntries::fastPathAndFallbackAgree_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("fast");  // the compact shape that the fast path takes
    QTest::addColumn<bool>("entry"); // an object of the four texts
    QTest::addColumn<bool>("json");  // plain JSON, for a general decoder to compare with

    // These lengths put the closing quote, or an escape, on either side of the 16th byte of the
    // message text.
    const QByteArray x15(15, 'x');
    const QByteArray x16(16, 'x');
    QTest::newRow("compact") << plain("state poll answered") << true << true << true;
    QTest::newRow("empty texts") << compact("", "", "", "") << true << true << true;
    QTest::newRow("escaped quotes") << plain(R"(config {\"Storage\":\"D:\"})") << true << true << true;
    QTest::newRow("backslashes") << plain(R"(D:\\halvo\\data \\)") << true << true << true;
    QTest::newRow("every short escape") << plain(R"(\/\b\f\n\r\t\"\\)") << true << true << true;
    QTest::newRow("unicode escapes") << plain(R"(\u00e9\u00C9\u4e2d\u0000)") << true << true << true;
    QTest::newRow("surrogate pair") << plain(R"(smile \ud83d\ude00!)") << true << true << true;
    QTest::newRow("lone surrogate") << plain(R"(\ud800x\udc00)") << true << true << false;
    QTest::newRow("escapes in every text")
        << compact(R"(W\u0041RN)", R"(2024\/05\/07)", R"(a\nb)", R"(Miner\"Info\")") << true << true << true;
    QTest::newRow("UTF-8") << plain("\xe5\xad\x98\xe5\x82\xa8\xe7\x9b\xae\xe5\xbd\x95 \xf0\x9f\x98\x80")
                           << true << true << true;
    QTest::newRow("invalid UTF-8") << plain("bad \xff\xfe bytes") << true << true << false;
    QTest::newRow("quote after 15 bytes") << plain(x15) << true << true << true;
    QTest::newRow("quote after 16 bytes") << plain(x16) << true << true << true;
    QTest::newRow("escape across 16 bytes")
        << plain(x15 + R"(\"\u00e9)" + x16 + R"(\\)") << true << true << true;
    // A lone CR before the end still counts as the compact shape; the "garbage after CR" row below
    // shows that only a final CR is allowed.
    QTest::newRow("CRLF") << plain("windows") + "\r" << true << true << true;

    // Valid entries that miss the compact shape only through key order, blanks, extra or repeated
    // keys, so they must reach the full parser.
    QTest::newRow("other key order") << QByteArray(R"({"ts":"t","level":"INFO","logger":"l","msg":"m"})")
                                     << false << true << true;
    QTest::newRow("blanks between tokens")
        << QByteArray(R"( { "level" : "INFO" , "ts":"t", "msg" :"a \"b\"","logger":"l" } )") << false << true
        << true;
    QTest::newRow("blank after the object") << plain("m") + " " << false << true << true;
    QTest::newRow("extra key") << QByteArray(R"({"level":"INFO","ts":"t","msg":"m","logger":"l","n":[1,{}]})")
                               << false << true << true;
    QTest::newRow("repeated key") << QByteArray(
                                         R"({"level":"INFO","ts":"t","msg":"a","msg":"b","logger":"l"})")
                                  << false << true << true;
    QTest::newRow("escape in a fallback line")
        << QByteArray(R"({"logger":"l","msg":"\u00e9\\\/","ts":"t","level":"INFO"})") << false << true
        << true;

    // Valid JSON that is not an entry: a key is missing or a value is not a string. The full
    // parser refuses these, so the read fails.
    QTest::newRow("missing key") << QByteArray(R"({"level":"INFO","ts":"t","msg":"m"})") << false << false
                                 << true;
    QTest::newRow("number as msg") << QByteArray(R"({"level":"INFO","ts":"t","msg":3,"logger":"l"})") << false
                                   << false << true;
    QTest::newRow("null as level") << QByteArray(R"({"level":null,"ts":"t","msg":"m","logger":"l"})") << false
                                   << false << true;
    QTest::newRow("object as logger")
        << QByteArray(R"({"level":"INFO","ts":"t","msg":"m","logger":{}})") << false << false << true;
    // Not valid JSON at all, so neither parser takes them.
    QTest::newRow("trailing garbage") << plain("m") + "x" << false << false << false;
    QTest::newRow("second object") << plain("m") + plain("n") << false << false << false;
    QTest::newRow("garbage after CR") << plain("m") + "\rx" << false << false << false;
    QTest::newRow("bad escape") << plain(R"(a\qb)") << false << false << false;
    QTest::newRow("short unicode escape") << plain(R"(a\u12)") << false << false << false;
    QTest::newRow("escape at the end")
        << QByteArray(R"({"level":"INFO","ts":"t","msg":"m\)") << false << false << false;
    QTest::newRow("raw tab in a text") << plain("a\tb") << false << false << false;
    QTest::newRow("cut short") << QByteArray(R"({"level":"INFO","ts":"t","msg":"m","logger":"l")") << false
                               << false << false;
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + plain("m") << false << false << false;
    QTest::newRow("array") << QByteArray(R"(["INFO","t","m","l"])") << false << false << true;
}

void TestLogEntries::fastPathAndFallbackAgree() {
    QFETCH(QByteArray, line);
    QFETCH(bool, fast);
    QFETCH(bool, entry);
    QFETCH(bool, json);

    // The full parser is the reference.
    LogLineParser parser;
    LogEntry expected;
    QString expectedError;
    // The full parser fills expected on success and expectedError on failure; its result must
    // match the row's entry column.
    QCOMPARE(parser.parse(line, expected, expectedError), entry);

    // scan fills one word per text, in the order level, ts, msg, logger;
    // mutatedLinesAgreeWithTheParser reads these words back as a byte length plus the kEscaped
    // flag.
    std::uint32_t raw[4] = {};
    // scan returns nullptr when the line is not the compact shape; for a compact line it must
    // consume every byte, the final CR of the CRLF row included.
    const char *next = LogLineScanner::scan(line.constData(), line.constData() + line.size(), raw);
    QCOMPARE(next != nullptr, fast);
    if (fast)
        QCOMPARE(next, line.constData() + line.size());

    // The reader between two plain lines: the line's entry (from the fast path or the
    // fallback) equals the full parser's, or the read fails with the full parser's reason.
    const QString path = _dir.filePath(QStringLiteral("mixed"));
    // Plain lines around the tested one show that a fallback line in the middle neither shifts nor
    // corrupts its neighbours.
    writeFile(path, plain("before") + "\n" + line + "\n" + plain("after") + "\n");
    QString error;
    const LogEntries entries = LogEntries::readFile(path, &error);
    // A single line the full parser refuses fails the whole read: no entries, and the same reason
    // the full parser gives.
    if (!entry) {
        QCOMPARE(error, expectedError);
        QVERIFY(entries.isEmpty());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(1), expected);
    QCOMPARE(entries.level(1), expected.level);
    QCOMPARE(entries.ts(1), expected.ts);
    QCOMPARE(entries.msg(1), expected.msg);
    QCOMPARE(entries.logger(1), expected.logger);
    // Entries come newest first, so index 0 is the last line written ("after") and the middle line
    // stays at index 1.
    QCOMPARE(entries.first().msg, QStringLiteral("after"));
    QCOMPARE(entries.last().msg, QStringLiteral("before"));

    // For plain JSON, the reader's entry must also equal LogEntry::fromJson on a QJsonDocument of
    // the same line.
    if (json) {
        QJsonParseError jsonError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &jsonError);
        QCOMPARE(jsonError.error, QJsonParseError::NoError);
        QCOMPARE(entries.at(1), LogEntry::fromJson(document.object()));
    }
}

void TestLogEntries::mixedFileReadInPiecesMatchesTheParser() {
    // About 20 MB, so the file is read and checked in pieces at once; one line in seven needs
    // the full parser, one in five has escapes for the fast path.
    const QByteArray odd[] = {
        R"({"ts":"t","level":"WARNING","logger":"MinerInfo","msg":"other order \u00e9"})",
        R"( {"level":"INFO", "ts":"t", "msg":"spaced", "logger":"edge"} )",
        R"({"level":"INFO","ts":"t","msg":"extra","logger":"edge","pid":42})",
    };
    // The blank lines at the start and the "\n\t\n" added at the end produce no entries, so
    // entries.size() must equal lines.size().
    QByteArray content = "\n \n";
    QList<QByteArray> lines;
    // Keeps adding lines until the content reaches 20 << 20 = 20971520 bytes. As an example, i = 3
    // and i = 10 take odd[0] and odd[1] (i % 7 == 3), i = 1 and i = 6 take escapes, and other
    // lines are compact.
    for (int i = 0; content.size() < (20 << 20); ++i) {
        QByteArray line;
        if (i % 7 == 3)
            line = odd[(i / 7) % 3];
        else if (i % 5 == 1)
            line = plain("escaped \\\"" + QByteArray::number(i) + "\\\" \\u4e2d\\\\");
        else
            line = compact(
                i % 4 == 0 ? "WARNING" : "INFO", "2024-05-07 10:00:00." + QByteArray::number(i % 1000),
                "uploaded block " + QByteArray::number(i) + " to peer 12D3KooWQ in 38ms", "DaemonBridge");
        lines.append(line);
        content += line;
        // Varies the line endings: i = 0, 11 and 22 end with CRLF, i = 13 leaves a blank line
        // after it, and every other line ends with LF.
        content += i % 11 == 0 ? "\r\n" : i % 13 == 0 ? "\n\n" : "\n";
    }
    const QString path = _dir.filePath(QStringLiteral("large"));
    writeFile(path, content + "\n\t\n");

    QString error;
    const LogEntries entries = LogEntries::readFile(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(entries.size(), lines.size());
    LogLineParser parser;
    // Because the reader returns newest first, entry i corresponds to the line written at
    // lines.size() - 1 - i.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        LogEntry expected;
        QString lineError;
        QVERIFY(parser.parse(lines.at(lines.size() - 1 - i), expected, lineError));
        if (entries.at(i) != expected)
            QFAIL(qPrintable(QStringLiteral("entry %1 differs: %2").arg(i).arg(entries.at(i).msg)));
    }

    // A bad line in the last piece fails the whole read with its reason; a bad line in the
    // first piece wins over it.
    writeFile(path, content + plain("m") + "x\n");
    QVERIFY(LogEntries::readFile(path, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("text after the JSON object"));
    // Both the missing-logger line at the start and the bad line at the end are present. The
    // reason from the earlier line is the one reported.
    writeFile(path,
              R"({"level":"INFO","ts":"t","msg":"m"})" + QByteArray("\n") + content + plain("m") + "x\n");
    QVERIFY(LogEntries::readFile(path, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("log line: \"logger\" is missing"));
}

void TestLogEntries::mutatedLinesAgreeWithTheParser() {
    // Lines of the compact shape with a few bytes inserted, removed or replaced: whatever the
    // fast path takes, the full parser takes too, with the same texts; and a file of every line
    // that the full parser takes reads back exactly as the full parser reads each line.
    const QByteArray seeds[] = {
        plain("state poll answered: running=true"),
        plain(R"(config {\"Path\":\"D:\\halvo\"} \u00e9\ud83d\ude00)"),
        compact("WARNING", "2024-05-07 13:45:12.345678", "\xe5\xad\x98 \\n", "MinerInfo"),
    };
    // The alphabet mixes JSON syntax, escape letters, whitespace and bytes that are not valid
    // UTF-8; sizeof - 1 leaves out the terminating NUL.
    const char alphabet[] = "\"\\u0aF{}:, \t\r/nx\xff\xe5\x01";
    // A fixed seed produces the same 20000 mutated lines on every run, so any failure can be
    // reproduced.
    QRandomGenerator random(20240507);
    LogLineParser parser;
    QByteArray accepted;
    QList<LogEntry> expected;
    int fast = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray line = seeds[round % 3];
        // Each round makes one to three edits, each an insertion, a removal or a replacement.
        // Position at may equal line.size(), which lets an insertion append a byte; a replacement
        // there is skipped.
        for (int edits = 1 + int(random.bounded(3)); edits > 0; --edits) {
            const int at = int(random.bounded(line.size() + 1));
            const char c = alphabet[random.bounded(int(sizeof(alphabet) - 1))];
            switch (random.bounded(3)) {
            case 0:
                line.insert(at, c);
                break;
            case 1:
                line.remove(at, 1);
                break;
            default:
                if (at < line.size())
                    line[at] = c;
            }
        }
        LogEntry entry;
        QString error;
        const bool ok = parser.parse(line, entry, error);
        std::uint32_t raw[4] = {};
        const char *next = LogLineScanner::scan(line.constData(), line.constData() + line.size(), raw);
        // Acceptance by the fast path must imply acceptance by the full parser, with each text
        // decoded from its raw span equal to the parser's text.
        if (next != nullptr) {
            ++fast;
            QVERIFY2(ok, line.constData());
            std::int64_t at[4];
            LogLineScanner::offsets(raw, at);
            const QString texts[] = {entry.level, entry.ts, entry.msg, entry.logger};
            for (int f = 0; f < 4; ++f) {
                // The low bits of raw[f] give the byte length of the text and offsets gives its
                // start. Escaped texts go through the parser's decoder; the others are plain
                // UTF-8.
                const QByteArrayView body(line.constData() + at[f], raw[f] & ~LogLineScanner::kEscaped);
                const QString text = (raw[f] & LogLineScanner::kEscaped) ? LogLineParser::decodeText(body)
                                                                         : QString::fromUtf8(body);
                QVERIFY2(text == texts[f], line.constData());
            }
        }
        // The file written below separates lines with '\n', so a line containing one would be read
        // as two entries.
        if (ok && !line.contains('\n')) {
            accepted += line + '\n';
            // The reader returns entries newest first, so each new entry is prepended.
            expected.prepend(entry);
        }
    }
    // These bounds show that the mutations exercised both paths: more than 1000 lines were taken
    // by the fast path, and some lines were taken only by the full parser.
    QVERIFY(fast > 1000);
    QVERIFY(expected.size() > fast);

    const QString path = _dir.filePath(QStringLiteral("mutated"));
    writeFile(path, accepted);
    QString error;
    const LogEntries entries = LogEntries::readFile(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(entries.toList(), expected);
}

void TestLogEntries::emptyAndBlankFiles() {
    QString error;
    // A file that does not exist reads as empty, with no error.
    QVERIFY(LogEntries::readFile(_dir.filePath(QStringLiteral("missing")), &error).isEmpty());
    QVERIFY(error.isEmpty());
    const QString path = _dir.filePath(QStringLiteral("blank"));
    // Both an empty file and one containing only whitespace and line endings give no entries and
    // no error.
    for (const QByteArray &content : {QByteArray(), QByteArray(" \r\n\n\t ")}) {
        writeFile(path, content);
        QVERIFY(LogEntries::readFile(path, &error).isEmpty());
        QVERIFY(error.isEmpty());
    }
    // A last line with no line ending is still read.
    writeFile(path, plain("only"));
    const LogEntries one = LogEntries::readFile(path, &error);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.at(0).msg, QStringLiteral("only"));
}

void TestLogEntries::entriesAreSharedAndIterable() {
    const QString path = _dir.filePath(QStringLiteral("three"));
    writeFile(path, plain("1") + "\n" + plain("2") + "\n" + plain("3") + "\n");
    QString error;
    LogEntries copy;
    {
        const LogEntries entries = LogEntries::readFile(path, &error);
        copy = entries;
    }
    // The file is removed before the copy is iterated, which shows the copy does not read the file
    // again.
    QFile::remove(path); // the entries keep their own bytes
    QStringList messages;
    for (const LogEntry &entry : copy)
        messages << entry.msg;
    QCOMPARE(messages, QStringList({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    const QList<LogEntry> list = copy.toList();
    QCOMPARE(list.size(), 3);
    // Iterating the entries yields the same sequence, in the same order, as toList.
    QVERIFY(std::equal(list.begin(), list.end(), copy.begin(), copy.end()));
}

QTEST_GUILESS_MAIN(TestLogEntries)
#include "tst_log_entries.moc"
