// The migration history: the record's binary form byte for byte, records surviving a reopen
// of the store, partial updates, the order of the list, a damaged record in the database, and a
// link planted in the database's place replaced, never written through.
#include "logs/FolderUtils.h"
#include "store/HiveUtils.h"
#include "store/TableHistoryAdapter.h"

#include <QCoroTask>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// A QtTest suite: each private slot runs as one test, with init before it and cleanup after it, so
// every test starts on a freshly opened, empty history store.
class TestHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exampleRecordEncodesToTheFixedBytes();
    void nullTextsRoundTrip();
    // QtTest calls this first and runs the test of the same name once for each row it adds, with
    // the row's bytes fetched by QFETCH.
    void bytesThatAreNotARecord_data();
    void bytesThatAreNotARecord();
    void recordSurvivesReopenWithItsFreeStatus();
    void createWithoutFreeStatusStoresOne();
    void updateWithOnlySizeAndFreeStatusKeepsTheRest();
    void updateOfUnknownIdChangesNothing();
    void listIsNewestFirst();
    void damagedRecordIsSkippedNotTheOthers();
    void unreadableTimeFailsTheList();
    void operationsFailWhenNotOpen();
    void storeLivesInTheDotDbFolder();
    void plantedLinkIsReplacedNotWrittenThrough();
};

namespace {

// The text of the exception a task ends with, or an empty text. (Waiting on a task that throws
// would never return: the waiting helper does not pass exceptions on.)
QCoro::Task<QString> errorOf(QCoro::Task<> task) {
    // Only std::exception and its subclasses are caught here; any other thrown type leaves this
    // coroutine as it came.
    try {
        co_await task;
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    // The task finished without throwing, so the result is a null QString, which compares equal to
    // an empty one.
    co_return QString();
}
// The store's folder, ".db" under the app's document folder; init deletes it and the damage test
// opens boxes.sqlite inside it directly.
QString dbFolder() {
    return QDir(FolderUtils::appDocDir()).filePath(QStringLiteral(".db"));
}
} // namespace

void TestHistoryStore::init() {
    // Closing comes before the folder removal so that no store from the previous test still holds
    // the database open while it is deleted.
    HiveUtils::close();
    QDir(dbFolder()).removeRecursively();
    HiveUtils::initHive();
    // If this check fails, QtTest marks the test failed and skips its function, so no test runs on
    // a store that did not open.
    QVERIFY(HiveUtils::initialized());
}

// Closing after each test leaves the store shut between tests; tests that already closed it rely
// on close being called a second time here.
void TestHistoryStore::cleanup() {
    HiveUtils::close();
}

// Pins the encoding both ways: write must produce exactly these bytes, and read must turn the same
// bytes back into an equal record.
void TestHistoryStore::exampleRecordEncodesToTheFixedBytes() {
    TableHistory record;
    record.hId = QStringLiteral("1");
    record.time = QStringLiteral("2");
    record.size = QStringLiteral("3");
    record.status = true;
    record.oldPath = QStringLiteral("a");
    record.newPath = QStringLiteral("b");
    record.freeStatus = 1;
    // The hex text is split into pieces only for reading; fromHex joins the adjacent literals into
    // one byte array.
    const QByteArray expected = QByteArray::fromHex("20"
                                                    "040100000031"
                                                    "040100000032"
                                                    "040100000033"
                                                    "0301"
                                                    "040100000061"
                                                    "040100000062"
                                                    "01000000000000F03F"
                                                    "00"
                                                    "00"
                                                    "00");
    // Comparing spaced hex texts instead of raw byte arrays makes a failure print both sides byte
    // by byte in readable form.
    QCOMPARE(TableHistoryAdapter::write(record).toHex(' '), expected.toHex(' '));
    // Read starts from the fixed bytes, not from write's output, so a fault shared by write and
    // read cannot cancel itself out.
    const std::optional<TableHistory> back = TableHistoryAdapter::read(expected);
    QVERIFY(back);
    QCOMPARE(*back, record);
    // Spare fields the record never set come back as a null text and 0.
    QCOMPARE(back->spare1, QString());
    QCOMPARE(back->spare3, 0);
}

void TestHistoryStore::nullTextsRoundTrip() {
    TableHistory record;
    record.hId = QStringLiteral("1715000000000");
    record.time = QStringLiteral("2024-05-06 14:53:20");
    record.oldPath = QStringLiteral("D:\\数据\\old");
    record.newPath = QStringLiteral("E:/new & more");
    record.freeStatus = 3;
    // size is never assigned above, so it holds a default, null QString.
    QVERIFY(record.size.isNull());
    const QByteArray bytes = TableHistoryAdapter::write(record);
    // 13 and 19 are the lengths of the hId and time texts above, so the index works out to 43.
    QCOMPARE(bytes.at(1 + 5 + 13 + 5 + 19), char(0)); // size written as null
    const std::optional<TableHistory> back = TableHistoryAdapter::read(bytes);
    QVERIFY(back);
    // A null text must come back null, not merely empty.
    QVERIFY(back->size.isNull());
    QCOMPARE(back->oldPath, record.oldPath);
    QCOMPARE(back->newPath, record.newPath);
    QCOMPARE(back->freeStatus, 3);
}

void TestHistoryStore::bytesThatAreNotARecord_data() {
    QTest::addColumn<QByteArray>("bytes");
    TableHistory record;
    record.hId = QStringLiteral("1");
    // A record with only hId set gives the valid bytes that the rows below each damage in one way.
    const QByteArray good = TableHistoryAdapter::write(record);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other type") << QByteArray("\x21").append(good.mid(1));
    QTest::newRow("cut short") << good.left(good.size() - 1);
    QTest::newRow("trailing byte") << QByteArray(good).append('\0');
    QTest::newRow("text longer than the value") << QByteArray::fromHex("2004FF000000");
    QByteArray wrongTag = good;
    wrongTag[1] = char(3); // hId as a boolean
    QTest::newRow("boolean where a text belongs") << wrongTag;
    QTest::newRow("unknown tag") << QByteArray::fromHex("2009");
}

void TestHistoryStore::bytesThatAreNotARecord() {
    QFETCH(QByteArray, bytes);
    // Every row must give an empty optional, not a record built from part of the bytes.
    QVERIFY(!TableHistoryAdapter::read(bytes));
}

void TestHistoryStore::recordSurvivesReopenWithItsFreeStatus() {
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("100"), QStringLiteral("2024-05-01 10:00:00"),
                                            QStringLiteral("2.5GB"), QStringLiteral("/old"),
                                            QStringLiteral("/new"), true, 3));
    // After close the in-memory box is empty, so everything checked below can only have come from
    // the database on disk.
    HiveUtils::close();
    QVERIFY(HiveUtils::tableHistoryBox().isEmpty());
    HiveUtils::initHive();
    const QList<TableHistory> list = HiveUtils::historyGetList();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().hId, QStringLiteral("100"));
    QCOMPARE(list.first().size, QStringLiteral("2.5GB"));
    QCOMPARE(list.first().oldPath, QStringLiteral("/old"));
    QCOMPARE(list.first().newPath, QStringLiteral("/new"));
    QCOMPARE(list.first().status, true);
    QCOMPARE(list.first().freeStatus, 3);
}

void TestHistoryStore::createWithoutFreeStatusStoresOne() {
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("7"), QStringLiteral("2024-05-01 10:00:00"),
                                            QStringLiteral("0KB"), QStringLiteral("a"), QStringLiteral("b"),
                                            false));
    // With the last argument left out, freeStatus is stored as 1.
    QCOMPARE(HiveUtils::tableHistoryBox().value(QStringLiteral("7")).freeStatus, 1);
    // Creating the same key again replaces the record whole.
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("7"), QStringLiteral("2024-05-02 10:00:00"),
                                            QStringLiteral("1GB"), QStringLiteral("c"), QStringLiteral("d"),
                                            true));
    // The second create replaced key "7" rather than adding a second record.
    QCOMPARE(HiveUtils::historyGetList().size(), 1);
    QCOMPARE(HiveUtils::tableHistoryBox().value(QStringLiteral("7")).oldPath, QStringLiteral("c"));
}

void TestHistoryStore::updateWithOnlySizeAndFreeStatusKeepsTheRest() {
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("200"), QStringLiteral("2024-05-01 10:00:00"),
                                            QStringLiteral("3GB"), QStringLiteral("/from"),
                                            QStringLiteral("/to"), true));
    // Each nullopt keeps the stored value; only size and freeStatus are passed, and 0 differs from
    // the default of 1.
    QCoro::waitFor(HiveUtils::historyUpdate(QStringLiteral("200"), std::nullopt, std::nullopt,
                                            QStringLiteral("0KB"), std::nullopt, std::nullopt, 0));
    // Pass 0 checks the in-memory box and then reopens; pass 1 checks what was read back from
    // disk, and its reopen just leaves the store open for the update below.
    for (int pass = 0; pass < 2; ++pass) {
        const TableHistory record = HiveUtils::tableHistoryBox().value(QStringLiteral("200"));
        QCOMPARE(record.time, QStringLiteral("2024-05-01 10:00:00"));
        QCOMPARE(record.oldPath, QStringLiteral("/from"));
        QCOMPARE(record.newPath, QStringLiteral("/to"));
        QCOMPARE(record.status, true);
        QCOMPARE(record.size, QStringLiteral("0KB"));
        QCOMPARE(record.freeStatus, 0);
        // The same after the store is reopened: the update reached the disk.
        HiveUtils::close();
        HiveUtils::initHive();
    }
    // Passed values replace the stored ones.
    QCoro::waitFor(HiveUtils::historyUpdate(QStringLiteral("200"), QStringLiteral("/else"), std::nullopt,
                                            QStringLiteral("1KB"), false, std::nullopt, std::nullopt));
    const TableHistory record = HiveUtils::tableHistoryBox().value(QStringLiteral("200"));
    QCOMPARE(record.newPath, QStringLiteral("/else"));
    QCOMPARE(record.status, false);
    // freeStatus was not passed this time, so the 0 from the first update stays.
    QCOMPARE(record.freeStatus, 0);
}

void TestHistoryStore::updateOfUnknownIdChangesNothing() {
    QCoro::waitFor(HiveUtils::historyUpdate(QStringLiteral("404"), QStringLiteral("/x"), QStringLiteral("/y"),
                                            QStringLiteral("1GB"), true,
                                            QStringLiteral("2024-05-01 10:00:00"), 2));
    // An update for a key that does not exist must not create a record, neither in memory nor on
    // disk after the reopen.
    QVERIFY(HiveUtils::historyGetList().isEmpty());
    HiveUtils::close();
    HiveUtils::initHive();
    QVERIFY(HiveUtils::historyGetList().isEmpty());
}

void TestHistoryStore::listIsNewestFirst() {
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("1"), QStringLiteral("2024-05-01 10:00:00"),
                                            QStringLiteral("1GB"), QStringLiteral("a"), QStringLiteral("b"),
                                            true));
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("2"), QStringLiteral("2024-05-02 09:00:00"),
                                            QStringLiteral("1GB"), QStringLiteral("b"), QStringLiteral("c"),
                                            true));
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("3"), QStringLiteral("2023-12-31 23:59:59"),
                                            QStringLiteral("1GB"), QStringLiteral("c"), QStringLiteral("d"),
                                            false));
    const QList<TableHistory> list = HiveUtils::historyGetList();
    QCOMPARE(list.size(), 3);
    // Records were created as 1, 2, 3 but are listed by time, latest first: 2024-05-02, then
    // 2024-05-01, then 2023-12-31, so insertion order cannot pass this.
    QCOMPARE(list.at(0).hId, QStringLiteral("2"));
    QCOMPARE(list.at(1).hId, QStringLiteral("1"));
    QCOMPARE(list.at(2).hId, QStringLiteral("3"));
}

void TestHistoryStore::damagedRecordIsSkippedNotTheOthers() {
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("1"), QStringLiteral("2024-05-01 10:00:00"),
                                            QStringLiteral("1GB"), QStringLiteral("a"), QStringLiteral("b"),
                                            true));
    // The store is closed before a second connection writes to its file behind its back.
    HiveUtils::close();
    {
        // Using its own connection name keeps this connection apart from the store's; the block
        // ends before removeDatabase so no QSqlDatabase still uses it, which Qt would warn about.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(QDir(dbFolder()).filePath(QStringLiteral("boxes.sqlite")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO records (box, key, value) VALUES (?, ?, ?)"));
        query.addBindValue(HiveUtils::historyBoxName);
        query.addBindValue(QStringLiteral("2"));
        // Bytes that read cannot parse as a record, stored in the history box under key "2" beside
        // the good record "1".
        query.addBindValue(QByteArray::fromHex("2004FFFF"));
        QVERIFY(query.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    // The warning is expected and swallowed; if it is never printed, QtTest fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipping the record 2")));
    HiveUtils::initHive();
    const QList<TableHistory> list = HiveUtils::historyGetList();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().hId, QStringLiteral("1"));
}

void TestHistoryStore::unreadableTimeFailsTheList() {
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("1"), QStringLiteral("yesterday"),
                                            QStringLiteral("1GB"), QStringLiteral("a"), QStringLiteral("b"),
                                            true));
    // Create accepted the time text, but listing cannot order it and throws, unlike a damaged
    // record, which is only skipped.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, HiveUtils::historyGetList());
}

void TestHistoryStore::operationsFailWhenNotOpen() {
    HiveUtils::close();
    // Listing fails at once; create fails inside its task, so errorOf is needed to see the
    // exception and compare its exact text.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, HiveUtils::historyGetList());
    const QString error = QCoro::waitFor(
        errorOf(HiveUtils::historyCreate(QStringLiteral("1"), QStringLiteral("t"), QStringLiteral("s"),
                                         QStringLiteral("a"), QStringLiteral("b"), true)));
    QCOMPARE(error, QStringLiteral("the history store is not open"));
}

void TestHistoryStore::storeLivesInTheDotDbFolder() {
    QVERIFY(QFile::exists(QDir(dbFolder()).filePath(QStringLiteral("boxes.sqlite"))));
    // The documents folder must end in halvoL2, with the store directly below it.
    QVERIFY(dbFolder().endsWith(QStringLiteral("halvoL2/.db")));
}

void TestHistoryStore::plantedLinkIsReplacedNotWrittenThrough() {
    HiveUtils::close();
    QDir(dbFolder()).removeRecursively();
    // The empty folder is made by hand so the link can be planted before the store first creates
    // its file.
    QVERIFY(QDir().mkpath(dbFolder()));
    // An empty file elsewhere (what SQLite would make a database of), linked where ours belongs.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString path = QDir(dbFolder()).filePath(QStringLiteral("boxes.sqlite"));
    // A symbolic link to the empty target now sits where the database file belongs.
    QVERIFY(QFile::link(target, path));

    // Opening must still succeed with the link in place.
    HiveUtils::initHive();
    QVERIFY(HiveUtils::initialized());
    QCoro::waitFor(HiveUtils::historyCreate(QStringLiteral("1"), QStringLiteral("2024-05-01 10:00:00"),
                                            QStringLiteral("3"), QStringLiteral("a"), QStringLiteral("b"),
                                            true));
    QCOMPARE(HiveUtils::historyGetList().size(), 1);

    // The link was replaced by a file of the store's own that now holds data, while the target
    // stays at 0 bytes, so nothing was written through the link.
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(QFileInfo(target).size(), 0);
}

// Supplies main with a QCoreApplication and no GUI; QCoro::waitFor runs its event loop.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_history_store.moc"
