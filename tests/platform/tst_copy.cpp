// The copy of the storage folder: its results, its stop, the one tracked copy, and the
// "copyFileStatus" rules of the migration.
#include "FolderFixture.h"
#include "platform/FolderMoveUtils.h"
#include "platform/NativeTool.h"
#include "platform/PlatformLog.h"

#include <QCoroTask>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace FolderFixture;

namespace {

// Blocks on the NativeTool coroutine with QCoro::waitFor, which runs an event loop until the task
// ends. The tests read the result as the number of files and folders below path, not counting the
// root itself.
int findFile(const QString &path) {
    return QCoro::waitFor(NativeTool::findFile(path));
}

// Many empty files: a copy of them takes long enough to be stopped half-way.
void makeManyFiles(const QString &folder, int count) {
    QDir().mkpath(folder);
    // One subfolder per thousand files: a count of 20000 gives d0 to d19, so the tree holds 20000
    // files and 20 folders.
    for (int d = 0; d < count / 1000; ++d) {
        const QString sub = QStringLiteral("%1/d%2").arg(folder).arg(d);
        QDir().mkpath(sub);
        const QByteArray base = QFile::encodeName(sub);
        // Files are created with openat relative to the open folder descriptor, so each name is
        // resolved inside d<N> without building a full path.
        const int dir = ::open(base.constData(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < 1000; ++i) {
            const QByteArray name = QByteArray::number(i) + ".bin";
            const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT, 0644);
            ::write(fd, "x", 1);
            ::close(fd);
        }
        ::close(dir);
    }
}

// Hidden entries count too, so a first dot file in the target is enough. The copy tests use this
// to wait until a copy has written something.
bool hasEntries(const QString &folder) {
    return !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestCopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stopCopyBeforeAnyCopy();
    void copyOfATree();
    void copyIntoAnExistingFolder();
    void copyThatFails();
    void copyStoppedHalfWay();
    void secondCopyIsTheTrackedOne();
    void moveFolderStatus_data();
    void moveFolderStatus();

private:
    // Holds the large tree for the whole run. It is built once in initTestCase and shared by
    // copyStoppedHalfWay and secondCopyIsTheTrackedOne, which only read it.
    QTemporaryDir _big;
    QString _bigSource;
    int _bigCount = 0;
    // Key-value map that FolderMoveUtils reads and writes through the hooks installed in
    // initTestCase; moveFolderStatus seeds its "copyFileStatus" entry.
    QHash<QString, QString> _prefs;
    // Collects every PlatformLog line for the whole run and is never cleared, so a check on it
    // also sees lines from all earlier slots.
    QStringList _logLines;
};

void TestCopy::initTestCase() {
    // The status store and the log writer both capture this, so cleanupTestCase must reset both
    // before the object goes away.
    FolderMoveUtils::setStatusStore(
        {[this](const QString &key) { return _prefs.value(key); },
         [this](const QString &key, const QString &value) { _prefs.insert(key, value); }});
    PlatformLog::setWriter([this](const QString &line) { _logLines << line; });
    QVERIFY(_big.isValid());
    _bigSource = _big.filePath("many");
    makeManyFiles(_bigSource, 20000);
    _bigCount = findFile(_bigSource);
    // 20000 files plus the 20 folders d0 to d19 made by makeManyFiles.
    QCOMPARE(_bigCount, 20020);
}

void TestCopy::cleanupTestCase() {
    FolderMoveUtils::setStatusStore({});
    PlatformLog::setWriter({});
}

void TestCopy::stopCopyBeforeAnyCopy() {
    const QString result = QCoro::waitFor(NativeTool::stopCopy());
    // With no copy ever started, stopCopy does not answer "ok": the reply begins with a full-width
    // colon and carries some text after it.
    QVERIFY2(result.startsWith(QStringLiteral("：")), qPrintable(result));
    QVERIFY(result.size() > 1);
}

void TestCopy::copyOfATree() {
    QTemporaryDir root, outside;
    QVERIFY(writeFile(outside.filePath("elsewhere/huge.bin"), 4096));
    const QString source = root.filePath("halvoStorage");
    QVERIFY(writeFile(source + "/a.bin", 100));
    QVERIFY(writeFile(source + "/sub/b.bin", 200));
    QVERIFY(writeFile(source + "/.hidden", 5));
    QVERIFY(QDir(source).mkpath("empty/inner"));
    QVERIFY(link(outside.filePath("elsewhere"), source + "/sub/link"));
    const QString target = root.filePath("new disk/halvoStorage");

    QCOMPARE(QCoro::waitFor(NativeTool::copyFile(source, target)), QStringLiteral("ok"));
    QCOMPARE(findFile(target), findFile(source));
    // Only a.bin, sub/b.bin and .hidden hold bytes: 100 + 200 + 5 = 305. The 4096-byte file behind
    // the link is not counted.
    QCOMPARE(QCoro::waitFor(NativeTool::getFolderSize(target, "bytes")), 305.0);
    QVERIFY(QFileInfo(target + "/empty/inner").isDir());
    // The link is copied as a link: what it points to is not pulled into the copy.
    QVERIFY(QFileInfo(target + "/sub/link").isSymLink());
    // Counts a.bin, .hidden, sub, sub/b.bin, empty and empty/inner; the link is not counted, and
    // the source count must equal the copy's.
    QCOMPARE(findFile(source), 6);
    // After a copy has ended, stopCopy answers "ok", unlike the call made when no copy was ever
    // started.
    QCOMPARE(QCoro::waitFor(NativeTool::stopCopy()), QStringLiteral("ok"));
}

void TestCopy::copyIntoAnExistingFolder() {
    QTemporaryDir root;
    const QString source = root.filePath("old");
    QVERIFY(writeFile(source + "/a.bin", 1));
    QVERIFY(writeFile(root.filePath("new/halvoStorage/already.bin"), 1));
    QCOMPARE(QCoro::waitFor(NativeTool::copyFile(source, root.filePath("new/halvoStorage"))),
             QStringLiteral("ok"));
    // The folder's contents land in the target, not a folder named after the source.
    QVERIFY(QFileInfo::exists(root.filePath("new/halvoStorage/a.bin")));
    QVERIFY(!QFileInfo::exists(root.filePath("new/halvoStorage/old")));
}

void TestCopy::copyThatFails() {
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath("source/a.bin"), 1));
    // blocker is a plain file, so a target below it cannot be created and the copy fails.
    QVERIFY(writeFile(root.filePath("blocker"), 1));
    QCOMPARE(QCoro::waitFor(NativeTool::copyFile(root.filePath("source"), root.filePath("blocker/target"))),
             QStringLiteral("kill"));
    QCOMPARE(QCoro::waitFor(NativeTool::copyFile(root.filePath("missing"), root.filePath("target"))),
             QStringLiteral("kill"));
    // Neither failure above writes a log line. Since _logLines is never cleared, this also needs
    // every earlier slot to have logged nothing.
    QVERIFY(_logLines.isEmpty());
    // An empty source would be the root of the disk: refused, nothing copied.
    QCOMPARE(QCoro::waitFor(NativeTool::copyFile(QString(), root.filePath("from-nothing"))),
             QStringLiteral("kill"));
    QVERIFY(!QFileInfo::exists(root.filePath("from-nothing")));
    QCOMPARE(_logLines, QStringList{"copyFile=error: no source folder given"});
}

void TestCopy::copyStoppedHalfWay() {
    QTemporaryDir root;
    const QString target = root.filePath("halvoStorage");
    // The task is kept without being awaited. The QTRY loop below runs the event loop, so the copy
    // moves on until its first entry appears in target.
    auto copy = NativeTool::copyFile(_bigSource, target);
    QTRY_VERIFY_WITH_TIMEOUT(hasEntries(target), 60000);
    QCOMPARE(QCoro::waitFor(NativeTool::stopCopy()), QStringLiteral("ok"));
    // The stopped copy itself resolves to "kill". The tree it leaves is short of the full count,
    // while the source keeps all 20020 items.
    QCOMPARE(QCoro::waitFor(std::move(copy)), QStringLiteral("kill"));
    QVERIFY(findFile(target) < _bigCount);
    QCOMPARE(findFile(_bigSource), _bigCount);
}

void TestCopy::secondCopyIsTheTrackedOne() {
    QTemporaryDir root;
    auto first = NativeTool::copyFile(_bigSource, root.filePath("first"));
    auto second = NativeTool::copyFile(_bigSource, root.filePath("second"));
    QTRY_VERIFY_WITH_TIMEOUT(hasEntries(root.filePath("second")), 60000);
    // stopCopy reaches only the copy started last: the second ends with "kill", and the first runs
    // on to "ok" with the full tree.
    QCOMPARE(QCoro::waitFor(NativeTool::stopCopy()), QStringLiteral("ok"));
    QCOMPARE(QCoro::waitFor(std::move(second)), QStringLiteral("kill"));
    QCOMPARE(QCoro::waitFor(std::move(first)), QStringLiteral("ok"));
    QCOMPARE(findFile(root.filePath("first")), _bigCount);
}

void TestCopy::moveFolderStatus_data() {
    QTest::addColumn<bool>("copySucceeds");
    QTest::addColumn<QString>("statusBefore");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("statusAfter");
    // Across the rows, a copy that succeeds leaves the status "ok" whatever was stored. A failure
    // leaves "cancel" when "cancel" was stored beforehand and "kill" otherwise. moveFolder returns
    // the same word it stores.
    QTest::newRow("completed") << true << ""
                               << "ok"
                               << "ok";
    QTest::newRow("completed after a stop was asked") << true << "cancel"
                                                      << "ok"
                                                      << "ok";
    QTest::newRow("failed") << false << ""
                            << "kill"
                            << "kill";
    QTest::newRow("failed after an earlier failure") << false << "kill"
                                                     << "kill"
                                                     << "kill";
    QTest::newRow("stopped by the member") << false << "cancel"
                                           << "cancel"
                                           << "cancel";
}

void TestCopy::moveFolderStatus() {
    QFETCH(bool, copySucceeds);
    QFETCH(QString, statusBefore);
    QFETCH(QString, result);
    QFETCH(QString, statusAfter);
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath("old/a.bin"), 1));
    QVERIFY(writeFile(root.filePath("blocker"), 1));
    // Failing rows put the target under the plain file blocker, so the copy cannot create it.
    const QString target = copySucceeds ? root.filePath("new") : root.filePath("blocker/new");
    // Seeds the stored status before the move starts, e.g. "cancel" as a stop request would have
    // left it.
    _prefs.insert("copyFileStatus", statusBefore);
    QCOMPARE(QCoro::waitFor(FolderMoveUtils::moveFolder(root.filePath("old"), target)), result);
    QCOMPARE(FolderMoveUtils::copyFileStatus(), statusAfter);
}

QTEST_GUILESS_MAIN(TestCopy)
#include "tst_copy.moc"
