// The logs page: which files it lists and in what order, the entries newest first in their
// level's colours, lines that are not entries shown raw with a notice, the text and level
// filters, the last of several quick choices, and bad log directories and files.
#include "kit/BaseStyleMixin.h"
#include "kit/UrlLauncher.h"
#include "logs/LogEntries.h"
#include "logs/LogEntry.h"
#include "logs/LogManager.h"
#include "pages/logs/LogEntriesModel.h"
#include "pages/logs/StatePageLogs.h"
#include "services/LangTranslations.h"
#include "startup/QmlPlugins.h"

#include "QmlTree.h"
#include "QuickViewFixture.h"
#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>

namespace {

// Builds one log line the way the writer stores it: a JSON entry from LogEntry with the logger
// fixed to "edge", plus a newline, so several calls can be joined into a whole file body. Note
// that the arguments go to LogEntry in the order level, logger, msg, ts.
QByteArray line(const QString &level, const QString &ts, const QString &msg) {
    return LogEntry(level, QStringLiteral("edge"), msg, ts).toJsonLine() + '\n';
}

void writeFile(const QString &path, const QByteArray &content) {
    // Makes the parent folders first. In the "file" case of badDirectories the log folder has been
    // removed and _dir itself is written as a plain file, so its parent must exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The rows of the entry list as drawn: [head text, head colour, message, message colour], top first.
struct Row {
    QString head;
    QColor headColor;
    // False for raw lines, whose head is hidden and only the message text is drawn.
    bool headShown;
    QString msg;
    QColor msgColor;
};

// Depth-first walk that keeps the visible items with the given objectName. Children are visited
// even under a hidden item, and a null root gives an empty result.
void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &out) {
    if (root == nullptr)
        return;
    if (root->objectName() == name && root->isVisible())
        out << root;
    for (QQuickItem *child : root->childItems())
        collect(child, name, out);
}

// The order of childItems need not match the drawn order, so the collected delegates are sorted by
// their y position to read them top first.
QList<Row> rows(QQuickItem *page) {
    QList<QQuickItem *> items;
    collect(QmlTree::find(page, QStringLiteral("logsEntryList")), QStringLiteral("logEntry"), items);
    std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    QList<Row> out;
    for (QQuickItem *item : items) {
        QQuickItem *head = QmlTree::find(item, QStringLiteral("logEntryHead"));
        QQuickItem *msg = QmlTree::find(item, QStringLiteral("logEntryMsg"));
        out << Row{head->property("text").toString(), head->property("color").value<QColor>(),
                   head->isVisible(), msg->property("text").toString(),
                   msg->property("color").value<QColor>()};
    }
    return out;
}

} // namespace

// Each private slot is a Qt Test case. init and cleanup run around every case and every data row.
class TestPageLogs : public QObject {
    Q_OBJECT

private slots:
    // Creates the translation singleton once, before any page is built.
    void initTestCase() { LangTranslations::instance(); }
    void init();
    void cleanup();

    void filesFilteredByName_data();
    void filesFilteredByName();
    void listsEdgeLogFirstThenNewestDay();
    void entriesNewestFirstInLevelColours();
    void truncatedLastLineShownRawWithNotice();
    void filters_data();
    void filters();
    void lastChoiceWins();
    void badDirectories_data();
    void badDirectories();
    void lenientReadSurvivesBadFiles_data();
    void lenientReadSurvivesBadFiles();
    void fileDeletedAfterListingShowsNothing();

private:
    QQuickItem *openPage();
    // The page exposes its state object through its "pageState" property. qobject_cast gives null
    // if that object is not a StatePageLogs.
    StatePageLogs *stateOf(QQuickItem *page) {
        return qobject_cast<StatePageLogs *>(page->property("pageState").value<QObject *>());
    }
    // A load is done once the file list is known and no read is in flight. The 20 s limit leaves
    // room for the large files that some cases write.
    void waitLoaded(StatePageLogs *state) {
        QTRY_VERIFY_WITH_TIMEOUT(state->listed() && !state->loading(), 20000);
    }

    // The folder LogManager reads from. init empties it before each case.
    QString _dir;
    QuickViewFixture _view;
};

// Removes and recreates the real log folder so that files from an earlier case or row never show
// up in a listing.
void TestPageLogs::init() {
    _dir = LogManager::getLogDir();
    QDir(_dir).removeRecursively();
    QVERIFY(QDir().mkpath(_dir));
}

// Closes the view so the next case builds a fresh page. Resets the opener that badDirectories
// replaces with a lambda capturing a local list, so later cases do not append to a list that no
// longer exists.
void TestPageLogs::cleanup() {
    _view.close();
    UrlLauncher::setOpener({});
}

// Opens a 1076x700 view and builds the page from inline QML. On failure it prints the QML errors,
// so the caller's null check has a visible cause.
QQuickItem *TestPageLogs::openPage() {
    if (!_view.open(QSize(1076, 700)))
        return nullptr;
    QQuickItem *page =
        _view.create("import Halvo.Logs\nPageLogs { width: 1076; height: 700 }", QStringLiteral("logs.qml"));
    if (page == nullptr)
        qWarning() << _view.errors;
    return page;
}

// As the rows show, a name is listed when it is a lower-case ".log" name or a bare YYYY-MM-DD
// date. Upper-case extensions, extra suffixes and short dates are dropped.
void TestPageLogs::filesFilteredByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("engine log") << "edge.log" << true;
    QTest::newRow("daily file") << "2024-05-03" << true;
    QTest::newRow("other .log") << "backup.log" << true;
    QTest::newRow("text file") << "notes.txt" << false;
    QTest::newRow("date with extension") << "2024-05-03.txt" << false;
    QTest::newRow("capital LOG") << "edge.LOG" << false;
    QTest::newRow("short date") << "2024-5-3" << false;
    QTest::newRow("trim leftover") << "edge.log.tmp" << false;
}

// filterLogFiles gets the full path and must give it back unchanged or drop it.
void TestPageLogs::filesFilteredByName() {
    QFETCH(QString, name);
    QFETCH(bool, listed);
    const QString path = QDir(_dir).filePath(name);
    QCOMPARE(StatePageLogs::filterLogFiles({path}), listed ? QStringList{path} : QStringList{});
}

// Each file holds one entry whose message is the file's own name, so the first entry shown tells
// which file was opened.
void TestPageLogs::listsEdgeLogFirstThenNewestDay() {
    for (const char *name : {"2024-05-01", "notes.txt", "edge.log", "2024-05-03", "backup.log"})
        writeFile(QDir(_dir).filePath(QString::fromLatin1(name)),
                  line(QStringLiteral("INFO"), QStringLiteral("2024-05-01 10:00:00.000"),
                       QString::fromLatin1(name)));
    // A state with no page. loadLogFilesTask lists the folder, and the checks below show it also
    // opens index 0.
    StatePageLogs state;
    runTask(state.loadLogFilesTask());
    // "backup.log" sorts above the dates by plain comparison of names ('b' after '2').
    QCOMPARE(state.fileNames(), (QStringList{"edge.log", "backup.log", "2024-05-03", "2024-05-01"}));
    QCOMPARE(state.logDir(), _dir);
    QCOMPARE(state.selection(), 0);
    // edge.log was written with a single line, so one entry.
    QCOMPARE(state.entries()->count(), 1);
    QCOMPARE(state.entries()->data(state.entries()->index(0), LogEntriesModel::MsgRole).toString(),
             "edge.log");
}

// The engine's lower-case levels and the client's upper-case and SEVERE levels share one file.
// Timestamps rise by one second per line, so newest first is the reverse of the writing order.
void TestPageLogs::entriesNewestFirstInLevelColours() {
    writeFile(QDir(_dir).filePath("edge.log"),
              line("info", "2024-05-07 10:00:01.000", "engine info") +
                  line("warning", "2024-05-07 10:00:02.000", "engine warning") +
                  line("error", "2024-05-07 10:00:03.000", "engine error") +
                  line("INFO", "2024-05-07 10:00:04.000", "client info") +
                  line("WARNING", "2024-05-07 10:00:05.000", "client warning") +
                  line("SEVERE", "2024-05-07 10:00:06.000", "client severe") +
                  line("ERROR", "2024-05-07 10:00:07.000", "other"));
    QQuickItem *page = openPage();
    QVERIFY(page != nullptr);
    waitLoaded(stateOf(page));
    QTRY_COMPARE(rows(page).size(), 7);
    const QList<Row> shown = rows(page);
    const BaseStyleMixin *style = BaseStyleMixin::instance();
    // Top to bottom. The upper-case "ERROR" line expects the info colour, while "error" and
    // "SEVERE" expect the error colour.
    const QList<QPair<QString, QColor>> expected = {
        {"other", style->logInfo},
        {"client severe", style->logError},
        {"client warning", style->logWarning},
        {"client info", style->logInfo},
        {"engine error", style->logError},
        {"engine warning", style->logWarning},
        {"engine info", style->logInfo},
    };
    // The head is coloured by level, and the message of every parsed entry is white.
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown[i].msg, expected[i].first);
        QCOMPARE(shown[i].headColor, expected[i].second);
        QCOMPARE(shown[i].msgColor, style->white);
    }
    // The head reads as the level, " - ", then the timestamp.
    QCOMPARE(shown[0].head, QStringLiteral("ERROR - 2024-05-07 10:00:07.000"));
    QVERIFY(!QmlTree::shown(QmlTree::find(page, "logsUnreadableNotice")));
    // The file list: the chosen file in the accent green.
    QTRY_VERIFY(QmlTree::find(page, "logFile0") != nullptr);
    // Looks up the row delegate first, then its name label inside it.
    QCOMPARE(QmlTree::find(QmlTree::find(page, "logFile0"), "logFileName")->property("color").value<QColor>(),
             style->accent);
}

void TestPageLogs::truncatedLastLineShownRawWithNotice() {
    // A crash in the middle of writing leaves half a line at the end.
    writeFile(QDir(_dir).filePath("edge.log"), line("info", "2024-05-07 10:00:01.000", "first") +
                                                   line("warning", "2024-05-07 10:00:02.000", "second") +
                                                   QByteArray(R"({"level":"info","ts":"2024-05-07 10:00:0)"));
    // A well-formed second file. Its date name sorts right after edge.log, so it is index 1 below.
    writeFile(QDir(_dir).filePath("2024-05-07"), line("INFO", "2024-05-07 09:00:00.000", "daily"));
    QQuickItem *page = openPage();
    QVERIFY(page != nullptr);
    StatePageLogs *state = stateOf(page);
    waitLoaded(state);
    // Two parsed entries plus the half line kept as a raw entry. Only that raw one counts as
    // unreadable.
    QCOMPARE(state->fileEntryCount(), 3);
    QCOMPARE(state->unreadable(), 1);
    QTRY_COMPARE(rows(page).size(), 3);
    const QList<Row> shown = rows(page);
    // The half line is last in the file, so it is newest and on top. It is drawn verbatim, without
    // a head, in grey.
    QCOMPARE(shown[0].msg, QStringLiteral(R"({"level":"info","ts":"2024-05-07 10:00:0)"));
    QVERIFY(!shown[0].headShown);
    QCOMPARE(shown[0].msgColor, BaseStyleMixin::instance()->grey);
    QCOMPARE(shown[1].msg, QStringLiteral("second"));
    QCOMPARE(shown[2].msg, QStringLiteral("first"));
    QQuickItem *notice = QmlTree::find(page, "logsUnreadableNotice");
    QVERIFY(QmlTree::shown(notice));
    // The unreadable count, here 1, is put into the notice text.
    QCOMPARE(QmlTree::text(notice, "logsUnreadableText"),
             QStringLiteral("Lines that could not be read: 1 (shown as they are, in grey)"));

    // Another file, well formed: the notice goes.
    runTask(state->loadLogFileTask(1));
    QCOMPARE(state->unreadable(), 0);
    QTRY_VERIFY(!QmlTree::shown(QmlTree::find(page, "logsUnreadableNotice")));
    QTRY_COMPARE(rows(page).size(), 1);
}

void TestPageLogs::filters_data() {
    // Level 0 means no level filter; 1, 2 and 3 select info, warning and error, as the rows show.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("messages"); // newest first

    // "junk" becomes a raw entry. It passes with level 0 and in the row that matches it by text,
    // but not in any row that asks for a level.
    QTest::newRow("none") << "" << 0 << QStringList{"junk",    "Disk FULL", "uploaded block",
                                                    "poll ok", "slow peer", "started"};
    QTest::newRow("text, any case") << "disk" << 0 << QStringList{"Disk FULL"};
    // "warn" matches the level text "warning", not any message.
    QTest::newRow("text in the level") << "warn" << 0 << QStringList{"slow peer"};
    QTest::newRow("text in the time") << "10:00:03" << 0 << QStringList{"poll ok"};
    QTest::newRow("text in a raw line") << "JUNK" << 0 << QStringList{"junk"};
    QTest::newRow("info, both spellings") << "" << 1 << QStringList{"uploaded block", "poll ok", "started"};
    QTest::newRow("warning, both spellings") << "" << 2 << QStringList{"slow peer"};
    QTest::newRow("error and SEVERE") << "" << 3 << QStringList{"Disk FULL"};
    // Of the info entries, only "uploaded block" and "poll ok" contain a "p"; "started" does not.
    QTest::newRow("level and text") << "p" << 1 << QStringList{"uploaded block", "poll ok"};
    QTest::newRow("nothing matches") << "absent" << 0 << QStringList{};
}

void TestPageLogs::filters() {
    QFETCH(QString, text);
    QFETCH(int, level);
    QFETCH(QStringList, messages);
    writeFile(QDir(_dir).filePath("edge.log"), line("info", "2024-05-07 10:00:01.000", "started") +
                                                   line("warning", "2024-05-07 10:00:02.000", "slow peer") +
                                                   line("INFO", "2024-05-07 10:00:03.000", "poll ok") +
                                                   line("info", "2024-05-07 10:00:04.000", "uploaded block") +
                                                   line("SEVERE", "2024-05-07 10:00:05.000", "Disk FULL") +
                                                   "junk\n");
    StatePageLogs state;
    runTask(state.loadLogFilesTask());
    // Both filters are set before a single applyFilterTask run, so the result is their
    // combination.
    state.setTextFilter(text);
    state.setLevelFilter(level);
    runTask(state.applyFilterTask());
    QStringList shown;
    for (int i = 0; i < state.entries()->count(); ++i)
        shown << state.entries()->data(state.entries()->index(i), LogEntriesModel::MsgRole).toString();
    QCOMPARE(shown, messages);
    // Stays 6 (five entries plus the raw "junk") whatever the filter, so it counts the whole file,
    // not the filtered list.
    QCOMPARE(state.fileEntryCount(), 6);
}

void TestPageLogs::lastChoiceWins() {
    // The file chosen first is large, so its read answers after the second choice's.
    QByteArray large;
    // 24 << 20 is 24 MiB. Whole lines are appended, so the file ends on a line break and goes
    // slightly past that size.
    while (large.size() < (24 << 20))
        large +=
            line("INFO", "2024-05-01 10:00:00.000", QStringLiteral("large file, a message of some length"));
    // Names sort as edge.log, 2024-05-02, 2024-05-01, so index 2 is the large file and index 1 the
    // small one.
    writeFile(QDir(_dir).filePath("edge.log"), line("info", "2024-05-01 10:00:00.000", "edge"));
    writeFile(QDir(_dir).filePath("2024-05-02"), line("INFO", "2024-05-02 10:00:00.000", "small"));
    writeFile(QDir(_dir).filePath("2024-05-01"), large);
    QQuickItem *page = openPage();
    QVERIFY(page != nullptr);
    StatePageLogs *state = stateOf(page);
    waitLoaded(state);
    // Two choices with no wait between them: large first, then small. The selection follows the
    // last call at once.
    state->loadLogFile(2);
    state->loadLogFile(1);
    QCOMPARE(state->selection(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 20000);
    // Lets the pool thread reading the large file finish. processEvents and the short wait let its
    // queued answer arrive, so the checks below see that the late result did not replace the small
    // file's entries.
    QThreadPool::globalInstance()->waitForDone(); // the large read has answered too
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(state->selection(), 1);
    QCOMPARE(state->entries()->count(), 1);
    QCOMPARE(state->entries()->data(state->entries()->index(0), LogEntriesModel::MsgRole).toString(),
             "small");
    // A click on a name chooses that file.
    QmlTree::click(QmlTree::find(page, "logFile0"));
    QTRY_COMPARE(state->selection(), 0);
    QTRY_VERIFY(!state->loading());
    QCOMPARE(state->entries()->data(state->entries()->index(0), LogEntriesModel::MsgRole).toString(), "edge");
}

// "missing" removes the folder, "empty" keeps the one init made, "other" holds only notes.txt, and
// "file" puts a plain file at the folder's path.
void TestPageLogs::badDirectories_data() {
    QTest::addColumn<QString>("setUp");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty") << "empty";
    QTest::newRow("no log files") << "other";
    QTest::newRow("a file, not a folder") << "file";
}

void TestPageLogs::badDirectories() {
    QFETCH(QString, setUp);
    if (setUp != QLatin1String("empty"))
        QDir(_dir).removeRecursively();
    if (setUp == QLatin1String("other"))
        writeFile(QDir(_dir).filePath("notes.txt"), "hello\n");
    if (setUp == QLatin1String("file"))
        writeFile(_dir, "not a folder\n");
    QList<QUrl> opened;
    // Replaces the system opener with one that records each URL and reports success, so nothing is
    // launched during the test.
    UrlLauncher::setOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    QQuickItem *page = openPage();
    QVERIFY(page != nullptr);
    StatePageLogs *state = stateOf(page);
    waitLoaded(state);
    QVERIFY(state->logFiles().isEmpty());
    QCOMPARE(state->entries()->count(), 0);
    QVERIFY(QmlTree::shown(QmlTree::find(page, "logsNoFiles")));
    QVERIFY(QmlTree::shown(QmlTree::find(page, "logsEmptyText")));
    QmlTree::click(QmlTree::find(page, "openLogFolder"));
    // Only an existing folder is opened and reported as logDir. A missing path or a plain file
    // gives no open request and an empty logDir.
    const bool isFolder = setUp == QLatin1String("empty") || setUp == QLatin1String("other");
    QCOMPARE(opened, isFolder ? QList<QUrl>{QUrl::fromLocalFile(_dir)} : QList<QUrl>{});
    QCOMPARE(state->logDir(), isFolder ? _dir : QString());
    // Removes the plain file so that init's mkpath can recreate the folder for the next row.
    if (setUp == QLatin1String("file"))
        QFile::remove(_dir);
}

// A value of -1 in entries or raw means that count is not checked for the row.
void TestPageLogs::lenientReadSurvivesBadFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("raw");

    const QByteArray good = line("info", "2024-05-07 10:00:01.000", "ok");
    // A 300000-byte buffer filled by an arithmetic pattern. How many lines it splits into is not
    // fixed, so its row checks no counts.
    QByteArray junk(300000, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919 + (i >> 5)) & 0xFF); // bytes of every value, line breaks among them
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
    QTest::newRow("white space only") << QByteArray(" \n\n\t\r\n") << 0 << 0;
    QTest::newRow("one good line") << good << 1 << 0;
    QTest::newRow("blank lines between") << (good + "\n   \n" + good) << 2 << 0;
    // good ends with a newline, so this is three lines. The middle one is kept as a raw entry,
    // giving 3 entries and 1 raw.
    QTest::newRow("not json") << (good + "hello world\n" + good) << 3 << 1;
    // Valid JSON lacking the entry keys is still treated as raw.
    QTest::newRow("object without the keys") << (good + "{\"a\":1}\n") << 2 << 1;
    QTest::newRow("text not a string") << (good + R"({"level":1,"ts":"t","msg":"m","logger":"l"})"
                                                  "\n")
                                       << 2 << 1;
    QTest::newRow("invalid utf-8 in an entry")
        << (good + "{\"level\":\"info\",\"ts\":\"t\",\"msg\":\"\xff\xfe\",\"logger\":\"l\"}\n") << 2 << -1;
    QTest::newRow("invalid utf-8 alone") << (good + "\xc3\x28\xa0\xa1\n") << 2 << 1;
    QTest::newRow("binary junk") << (good + junk + "\n" + good) << -1 << -1;
}

void TestPageLogs::lenientReadSurvivesBadFiles() {
    QFETCH(QByteArray, content);
    QFETCH(int, entries);
    QFETCH(int, raw);
    const QString path = QDir(_dir).filePath("edge.log");
    writeFile(path, content);
    // runTask waits for the lenient read to finish and returns its entries.
    const LogEntries read = runTask(LogManager::readLogEntriesLenient(path));
    if (entries >= 0)
        QCOMPARE(int(read.size()), entries);
    if (raw >= 0)
        QCOMPARE(int(read.unreadable()), raw);
    // Every entry can be shown, and no shown text is longer than the cut.
    qsizetype rawSeen = 0;
    // Every entry is counted as raw or parsed, and the raw total must equal unreadable(). Each of
    // the four text fields, cut at kMaxChars, may be one character longer, for the ellipsis
    // checked in fileDeletedAfterListingShowsNothing.
    for (qsizetype i = 0; i < read.size(); ++i) {
        rawSeen += read.isRaw(i) ? 1 : 0;
        for (int field = 0; field < 4; ++field)
            QVERIFY(read.text(i, field, LogEntriesModel::kMaxChars).size() <= LogEntriesModel::kMaxChars + 1);
    }
    QCOMPARE(rawSeen, read.unreadable());
    // Entries are newest first, so the file's first line is the last index. This is checked only
    // when the file starts with a JSON line.
    if (read.size() > 0 && content.startsWith('{'))
        QCOMPARE(read.msg(read.size() - 1), QStringLiteral("ok")); // the first line survived
}

void TestPageLogs::fileDeletedAfterListingShowsNothing() {
    writeFile(QDir(_dir).filePath("edge.log"), line("info", "2024-05-07 10:00:01.000", "edge"));
    writeFile(QDir(_dir).filePath("2024-05-07"), line("INFO", "2024-05-07 10:00:01.000", "day"));
    // A 10 MB message: shown cut to the model's length.
    writeFile(QDir(_dir).filePath("2024-05-06"),
              line("INFO", "2024-05-06 10:00:01.000", QString(10 << 20, QLatin1Char('x'))));
    StatePageLogs state;
    runTask(state.loadLogFilesTask());
    // Listing opens edge.log, which has one entry.
    QCOMPARE(state.entries()->count(), 1);
    QVERIFY(QFile::remove(QDir(_dir).filePath("2024-05-07")));
    // The deleted file is still in the list. Reading it moves the selection but yields no entries
    // and no file count, rather than failing the task.
    runTask(state.loadLogFileTask(1));
    QCOMPARE(state.selection(), 1);
    QCOMPARE(state.entries()->count(), 0);
    QCOMPARE(state.fileEntryCount(), 0);

    runTask(state.loadLogFileTask(2));
    const QString msg = state.entries()->data(state.entries()->index(0), LogEntriesModel::MsgRole).toString();
    // The 10 MiB message is cut to kMaxChars characters followed by U+2026, giving kMaxChars + 1.
    QCOMPARE(msg.size(), LogEntriesModel::kMaxChars + 1);
    QVERIFY(msg.endsWith(QChar(0x2026)));

    // Refresh lists the folder again and keeps the chosen file.
    writeFile(QDir(_dir).filePath("2024-05-08"), line("INFO", "2024-05-08 10:00:01.000", "new day"));
    // Passes the chosen file's path, 2024-05-06, to the relisting. value() returns an empty string
    // if the selection were out of range.
    runTask(state.loadLogFilesTask(state.logFiles().value(state.selection())));
    // 2024-05-07 is gone and 2024-05-08 is new. The kept path 2024-05-06 lands at index 2 in the
    // new list.
    QCOMPARE(state.fileNames(), (QStringList{"edge.log", "2024-05-08", "2024-05-06"}));
    QCOMPARE(state.selection(), 2);
}

// Provides main and the application object that the QML view needs.
QTEST_MAIN(TestPageLogs)
#include "tst_page_logs.moc"
