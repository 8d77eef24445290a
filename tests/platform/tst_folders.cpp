// Folder sizes, item counts, real paths and deletions on real temporary folders: odd names,
// links pointing out of the folder, trees deeper than a path can name, folders that vanish
// while they are walked.
#include "FolderFixture.h"
#include "platform/FolderMoveUtils.h"
#include "platform/FolderWalk.h"
#include "platform/NativeTool.h"
#include "platform/PlatformLog.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FolderFixture;

namespace {

// 2^30 bytes; the sparse sizes below are built from it so the gb rows land on exact values.
constexpr qint64 kGiB = 1073741824;

// Blocks on the size coroutine. The "bytes" format gives the plain byte sum; the other formats are
// checked in sizeFormats.
double folderSize(const QString &path, const QString &format) {
    return QCoro::waitFor(NativeTool::getFolderSize(path, format));
}
int findFile(const QString &path) {
    return QCoro::waitFor(NativeTool::findFile(path));
}
// Blocks on the deletion. The tests expect 0 after a full deletion and 3 for the refused or
// partial cases.
int deleteFile(const QString &path) {
    return QCoro::waitFor(NativeTool::deleteFile(path));
}

// A name of length characters (below the 255-byte limit of a name).
QString longName(QChar fill, int length) {
    return QString(length, fill);
}

} // namespace

class TestFolders : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sizeFormats_data();
    void sizeFormats();
    void missingFolderMeasuresNothing();
    void linksAreNeitherCountedNorFollowed();
    void copyWalkSkipsOnlyCompleteFolders();
    void oddNames_data();
    void oddNames();
    void treeDeeperThanAPathCanName();
    void folderVanishingDuringTheWalk();
    void unreadablePartIsSkipped();
    void deleteKeepsWhatLinksPointTo();
    void deleteOfALinkRemovesOnlyTheLink();
    void deleteRefusals_data();
    void deleteRefusals();
    void deleteFile2AndMissingFolder();
    void realPathResolvesLinks();

private:
    QStringList _logLines;
};

// Log capture starts empty for each test function, so any count of log lines concerns one test
// only.
void TestFolders::init() {
    _logLines.clear();
    PlatformLog::setWriter([this](const QString &line) { _logLines << line; });
}

// Drops the writer so no lambda holding this outlives the test function.
void TestFolders::cleanup() {
    PlatformLog::setWriter({});
}

void TestFolders::sizeFormats_data() {
    QTest::addColumn<QList<qint64>>("files");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("expected");
    // Four files, one of them empty; the sum is 1234 + 4096 + 10485760 = 10491090 bytes.
    const QList<qint64> small{1234, 0, 4096, 10 * 1024 * 1024};
    const double smallBytes = 1234 + 4096 + 10 * 1024 * 1024;
    // In "gb" a total under 2 GiB, like these 10491090 bytes, is reported as 2.0.
    QTest::newRow("small folder in gb is 2.0") << small << false << "gb" << 2.0;
    QTest::newRow("small folder in bytes is exact") << small << false << "bytes" << smallBytes;
    // "mb" gives the gigabyte figure rounded to two places with no floor: 10491090 / 1073741824 ≈
    // 0.0098 becomes 0.01.
    QTest::newRow("other format has no floor") << small << false << "mb" << 0.01;
    // Sparse files reach 3 GiB without taking disk room, so the size measured is the files'
    // length, not the blocks they use.
    QTest::newRow("exactly 3 GiB in gb") << QList<qint64>{kGiB, kGiB, kGiB} << true << "gb" << 3.0;
    QTest::newRow("exactly 3 GiB in bytes")
        << QList<qint64>{kGiB, kGiB, kGiB} << true << "bytes" << 3.0 * kGiB;
    // Above 2 the "gb" figure is not floored: 2.5 GiB stays 2.5.
    QTest::newRow("2.5 GiB in gb") << QList<qint64>{kGiB, kGiB, kGiB / 2} << true << "gb" << 2.5;
    // Even an empty folder reports 2.0 in "gb", while "bytes" gives 0.
    QTest::newRow("empty folder in gb") << QList<qint64>{} << false << "gb" << 2.0;
    QTest::newRow("empty folder in bytes") << QList<qint64>{} << false << "bytes" << 0.0;
}

void TestFolders::sizeFormats() {
    QFETCH(QList<qint64>, files);
    QFETCH(bool, sparse);
    QFETCH(QString, format);
    QFETCH(double, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Spread over nested folders: sizes add up through the whole tree.
        const QString path = root.filePath(QStringLiteral("d%1/e/f%2.bin").arg(i % 2).arg(i));
        QVERIFY(sparse ? writeSparseFile(path, files[i]) : writeFile(path, files[i]));
    }
    QCOMPARE(folderSize(root.path(), format), expected);
    // A successful measure writes no log line.
    QVERIFY(_logLines.isEmpty());
}

void TestFolders::missingFolderMeasuresNothing() {
    QTemporaryDir root;
    const QString missing = root.filePath("not-there");
    // A missing folder measures 0 in both formats and counts 0 items.
    QCOMPARE(folderSize(missing, "gb"), 0.0);
    QCOMPARE(folderSize(missing, "bytes"), 0.0);
    QCOMPARE(findFile(missing), 0);
    // The three calls on the missing folder leave exactly two log lines; the first names
    // getFolderSize and the missing path.
    QCOMPARE(_logLines.size(), 2);
    QVERIFY(_logLines.first().startsWith(QStringLiteral("getFolderSize:出错: ")));
    QVERIFY(_logLines.first().contains(missing));
}

void TestFolders::linksAreNeitherCountedNorFollowed() {
    QTemporaryDir outside, root;
    QVERIFY(writeFile(outside.filePath("big/a.bin"), 100000));
    QVERIFY(writeFile(outside.filePath("big/b.bin"), 100000));
    QVERIFY(writeFile(root.filePath("one.bin"), 10));
    QVERIFY(writeFile(root.filePath("sub/two.bin"), 20));
    QVERIFY(QDir(root.path()).mkpath("sub/empty"));
    // Four links: to a folder outside, to a file outside, to nothing, and back to root. A walk
    // that followed the last one would never end.
    QVERIFY(link(outside.filePath("big"), root.filePath("to-outside-folder")));
    QVERIFY(link(outside.filePath("big/a.bin"), root.filePath("sub/to-outside-file")));
    QVERIFY(link(root.filePath("gone"), root.filePath("dangling")));
    QVERIFY(link(root.path(), root.filePath("sub/loop")));
    // one.bin, sub, sub/two.bin, sub/empty
    QCOMPARE(findFile(root.path()), 4);
    // countItems gives the same 4 as findFile, as links are skipped by both.
    QCOMPARE(QCoro::waitFor(FolderMoveUtils::countItems(root.path())), 4);
    // 10 + 20 bytes; the 200000 bytes behind the links are not added.
    QCOMPARE(folderSize(root.path(), "bytes"), 30.0);
}

// A growing copy: folders whose figures equal the source's are taken as complete and not
// entered again; a folder still short of a file or of bytes is walked every time.
void TestFolders::copyWalkSkipsOnlyCompleteFolders() {
    QTemporaryDir source, copy;
    QVERIFY(writeFile(source.filePath("top.bin"), 5));
    QVERIFY(writeFile(source.filePath("a/x.bin"), 10));
    QVERIFY(writeFile(source.filePath("a/deep/y.bin"), 20));
    QVERIFY(writeFile(source.filePath("b/z.bin"), 30));
    QVERIFY(writeFile(source.filePath("b/w.bin"), 40));
    FolderWalk::Totals sourceTotals;
    FolderWalk::Subtrees subtrees;
    // The last argument collects per-folder figures keyed by path relative to the root, with ""
    // standing for the root itself.
    QVERIFY(
        FolderWalk::measure(source.path(), FolderWalk::Detail::WithSizes, sourceTotals, nullptr, &subtrees));
    // a holds x.bin and deep/y.bin (2 files) and one folder, deep: a subtree's figures include
    // everything below it.
    QCOMPARE(subtrees.at("a").files, 2);
    QCOMPARE(subtrees.at("a").folders, 1);
    QCOMPARE(subtrees.at("a/deep").bytes, 20u);
    QCOMPARE(subtrees.at("").bytes, sourceTotals.bytes);

    // a is complete; b lacks w.bin and z.bin is half written.
    QVERIFY(writeFile(copy.filePath("a/x.bin"), 10));
    QVERIFY(writeFile(copy.filePath("a/deep/y.bin"), 20));
    QVERIFY(writeFile(copy.filePath("b/z.bin"), 15));
    FolderWalk::Complete complete;
    FolderWalk::Totals walked, full;
    // complete is filled here and reused by the later calls, so what it holds carries over from
    // one walk to the next.
    QVERIFY(FolderWalk::measureCopy(copy.path(), subtrees, complete, walked, nullptr));
    QVERIFY(FolderWalk::measure(copy.path(), FolderWalk::Detail::WithSizes, full, nullptr));
    // The totals from the copy walk equal those of a plain full measure of the copy.
    QCOMPARE(walked, full);
    // b is left out: one file is missing and z.bin has only 15 of its 30 bytes.
    QCOMPARE(complete, (FolderWalk::Complete{"a", "a/deep"}));

    // A file of the same size as the missing one does not make b complete: the count differs.
    QVERIFY(writeFile(copy.filePath("b/z.bin"), 70));
    QVERIFY(FolderWalk::measureCopy(copy.path(), subtrees, complete, walked, nullptr));
    QVERIFY(complete.count("b") == 0);

    // Once complete, a is not entered again: what appears there later is not read.
    QVERIFY(writeFile(copy.filePath("a/late.bin"), 1000));
    QVERIFY(writeFile(copy.filePath("b/z.bin"), 30));
    QVERIFY(writeFile(copy.filePath("b/w.bin"), 40));
    QVERIFY(writeFile(copy.filePath("top.bin"), 5));
    // a is skipped, so late.bin's 1000 bytes are not read and the walked totals equal the source's
    // exactly.
    QVERIFY(FolderWalk::measureCopy(copy.path(), subtrees, complete, walked, nullptr));
    QCOMPARE(walked, sourceTotals);
    QVERIFY(complete.count("b") == 1);
}

void TestFolders::oddNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << "my storage folder";
    QTest::newRow("ampersand") << "data & rd";
    QTest::newRow("caret and percent") << "a^b %PATH% 100%";
    QTest::newRow("quotes") << "it's \"quoted\"";
    QTest::newRow("chinese") << "存储 文件夹";
    QTest::newRow("leading dash") << "-rf";
    QTest::newRow("semicolon and dollar") << "x; $(echo) `y`";
    // Several long names nested: a path well beyond 260 characters.
    QTest::newRow("long path") << QStringList(8, longName(QChar(0x4E2D), 60) + longName('n', 60)).join('/');
}

void TestFolders::oddNames() {
    QFETCH(QString, name);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Siblings whose names are parts of the odd name: none of them may be touched.
    const QStringList siblings{"data", "rd", "a", "b", "x", "y", "it", "PATH", "my", "-", "存储"};
    for (const QString &sibling : siblings)
        QVERIFY(writeFile(root.filePath(sibling + "/keep.bin"), 7));
    const QString folder = root.filePath(name);
    QVERIFY(writeFile(folder + "/inner/file one.bin", 300));
    // The second file is named after the first 40 characters of the folder's own name plus ".bin",
    // so the odd characters also appear in a file name.
    QVERIFY(writeFile(folder + "/" + QFileInfo(folder).fileName().left(40) + ".bin", 200));
    QVERIFY(QFileInfo(folder).isDir());

    // inner, inner/file one.bin and the second file make 3 items, holding 300 + 200 = 500 bytes.
    QCOMPARE(findFile(folder), 3);
    QCOMPARE(folderSize(folder, "bytes"), 500.0);
    QCOMPARE(folderSize(folder, "gb"), 2.0);

    // "copy of " goes before the first segment only, so a nested name keeps its depth. A
    // single-segment name gives an empty second section and a trailing slash.
    const QString copy = root.filePath("copy of " + name.section('/', 0, 0) + "/" + name.section('/', 1));
    QCOMPARE(QCoro::waitFor(NativeTool::copyFile(folder, copy)), QStringLiteral("ok"));
    QCOMPARE(findFile(copy), 3);
    QCOMPARE(folderSize(copy, "bytes"), 500.0);

    // The deletion must remove the odd-named folder without touching any sibling whose name is a
    // piece of it.
    QCOMPARE(deleteFile(folder), 0);
    QVERIFY(!QFileInfo::exists(folder));
    for (const QString &sibling : siblings)
        QVERIFY2(QFileInfo::exists(root.filePath(sibling + "/keep.bin")), qPrintable(sibling));
    // The copy made before the deletion still has its 3 items.
    QCOMPARE(findFile(copy), 3);
}

void TestFolders::treeDeeperThanAPathCanName() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // 40 levels of 200-character names: about 8000 characters, past the 4096 a path may have.
    // Built level by level relative to open folders, as no single path reaches the bottom.
    const std::string level(200, 'd');
    QVERIFY(::mkdir(QFile::encodeName(root.filePath("deep")).constData(), 0755) == 0);
    int fd = ::open(QFile::encodeName(root.filePath("deep")).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    for (int i = 0; i < 40; ++i) {
        QVERIFY(::mkdirat(fd, level.c_str(), 0755) == 0);
        // Each level's descriptor replaces the one before it, so only one stays open at a time.
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
    }
    const int file = ::openat(fd, "bottom.bin", O_WRONLY | O_CREAT, 0644);
    QVERIFY(file >= 0);
    QCOMPARE(::write(file, "12345", 5), 5);
    ::close(file);
    ::close(fd);

    // 40 folders plus bottom.bin give 41 items, and bottom.bin's 5 bytes are the whole size.
    QCOMPARE(findFile(root.filePath("deep")), 41);
    QCOMPARE(folderSize(root.filePath("deep"), "bytes"), 5.0);
    QCOMPARE(deleteFile(root.filePath("deep")), 0);
    QVERIFY(!QFileInfo::exists(root.filePath("deep")));
}

void TestFolders::folderVanishingDuringTheWalk() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    constexpr int folders = 40, filesEach = 25;
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < filesEach; ++i)
            QVERIFY(writeFile(root.filePath(QStringLiteral("f%1/g/%2.bin").arg(f).arg(i)), 1));
    // Each of the 40 folders holds g and 25 files: 40 * (25 + 2) = 1080 items. The bytes are at
    // most 40 * 25 = 1000.
    const int full = folders * (filesEach + 2);
    QCOMPARE(findFile(root.path()), full);

    // Another thread removes the folders one by one while the walks run.
    std::atomic<bool> done{false};
    const std::string base = QFile::encodeName(root.path()).toStdString();
    std::thread remover([&] {
        for (int f = 0; f < folders; ++f) {
            std::error_code ignored;
            std::filesystem::remove_all(base + "/f" + std::to_string(f), ignored);
            std::this_thread::yield();
        }
        // done is atomic because the main thread polls it while this thread sets it.
        done = true;
    });
    // The walks repeat until the remover ends. Each must stay between 0 and the full figures,
    // however much of the tree has gone.
    while (!done) {
        const int count = findFile(root.path());
        const double bytes = folderSize(root.path(), "bytes");
        QVERIFY(count >= 0 && count <= full);
        QVERIFY(bytes >= 0 && bytes <= folders * filesEach);
    }
    remover.join();
    // Once all folders are gone, both figures are 0.
    QCOMPARE(findFile(root.path()), 0);
    QCOMPARE(folderSize(root.path(), "bytes"), 0.0);
}

void TestFolders::unreadablePartIsSkipped() {
    // The superuser can read the locked folder anyway, so the expected counts would not hold.
    if (::geteuid() == 0)
        QSKIP("permissions do not hold back the superuser");
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath("open/a.bin"), 10));
    QVERIFY(writeFile(root.filePath("locked/b.bin"), 20));
    QVERIFY(QFile::setPermissions(root.filePath("locked"), QFileDevice::Permissions()));
    // The locked folder is there (counted) but its inside cannot be read.
    QCOMPARE(findFile(root.path()), 3);
    QCOMPARE(folderSize(root.path(), "bytes"), 10.0);
    // The deletion cannot clear locked's contents and returns 3 rather than 0.
    QCOMPARE(deleteFile(root.path()), 3);
    // Permissions are given back so QTemporaryDir can remove the tree.
    QVERIFY(QFile::setPermissions(root.filePath("locked"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestFolders::deleteKeepsWhatLinksPointTo() {
    QTemporaryDir outside, root;
    QVERIFY(writeFile(outside.filePath("precious/a.bin"), 10));
    QVERIFY(writeFile(outside.filePath("precious/deeper/b.bin"), 10));
    QVERIFY(writeFile(outside.filePath("single.bin"), 10));
    const QString folder = root.filePath("halvoStorage");
    QVERIFY(writeFile(folder + "/own.bin", 10));
    QVERIFY(link(outside.filePath("precious"), folder + "/link-to-folder"));
    QVERIFY(QDir(folder).mkpath("nested"));
    QVERIFY(link(outside.filePath("precious/deeper"), folder + "/nested/link-to-deeper"));
    QVERIFY(link(outside.filePath("single.bin"), folder + "/nested/link-to-file"));
    QVERIFY(link(outside.path(), folder + "/nested/link-to-parent"));

    // Deleting folder removes the links themselves; nothing they point to outside is deleted.
    QCOMPARE(deleteFile(folder), 0);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(findFile(outside.path()), 5); // precious, a.bin, deeper, b.bin, single.bin
    // The three 10-byte files outside are all still there.
    QCOMPARE(folderSize(outside.path(), "bytes"), 30.0);
}

void TestFolders::deleteOfALinkRemovesOnlyTheLink() {
    QTemporaryDir outside, root;
    QVERIFY(writeFile(outside.filePath("kept/a.bin"), 10));
    QVERIFY(link(outside.filePath("kept"), root.filePath("storage-link")));
    QCOMPARE(deleteFile(root.filePath("storage-link")), 0);
    // exists would follow the link to the still-present kept folder, so the check is on the link
    // itself.
    QVERIFY(!QFileInfo(root.filePath("storage-link")).isSymLink());
    QVERIFY(QFileInfo::exists(outside.filePath("kept/a.bin")));
}

void TestFolders::deleteRefusals_data() {
    QTest::addColumn<QString>("relative");
    // An empty path must not be taken for the current folder, which is set to root below.
    QTest::newRow("empty path") << "";
    QTest::newRow("plain file") << "file.bin";
}

void TestFolders::deleteRefusals() {
    QFETCH(QString, relative);
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath("file.bin"), 10));
    QVERIFY(writeFile(root.filePath("folder/a.bin"), 10));
    const QString before = QDir::currentPath();
    // With the current folder set to root, an empty path resolved against it would mean root.
    QVERIFY(QDir::setCurrent(root.path()));
    const int result = deleteFile(relative.isEmpty() ? QString() : root.filePath(relative));
    // The old current folder is restored before the checks, as a failing QCOMPARE returns from the
    // slot at once.
    QDir::setCurrent(before);
    // Both refusals return 3, and root keeps file.bin, folder and folder/a.bin.
    QCOMPARE(result, 3);
    QCOMPARE(findFile(root.path()), 3);
}

void TestFolders::deleteFile2AndMissingFolder() {
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath("residual/a/b.bin"), 10));
    QCOMPARE(QCoro::waitFor(NativeTool::deleteFile2(root.filePath("residual"))), 0);
    QVERIFY(!QFileInfo::exists(root.filePath("residual")));
    // Already gone: nothing is left, which is what the deletion is for.
    QCOMPARE(QCoro::waitFor(NativeTool::deleteFile2(root.filePath("residual"))), 0);
}

void TestFolders::realPathResolvesLinks() {
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("disk/real folder"));
    QVERIFY(link(root.filePath("disk"), root.filePath("mnt")));
    QVERIFY(link(root.filePath("mnt/real folder"), root.filePath("picked")));
    // canonicalFilePath resolves both links: mnt to disk, and picked to mnt/real folder.
    const QString real = QFileInfo(root.filePath("disk/real folder")).canonicalFilePath();
    QCOMPARE(QCoro::waitFor(FolderMoveUtils::_getRealPath(root.filePath("picked"))), real);
    // Doubled slashes and a trailing "." are dropped as the links are resolved.
    QCOMPARE(QCoro::waitFor(FolderMoveUtils::_getRealPath(root.filePath("mnt//real folder/."))), real);
    // A path that does not exist comes back unchanged.
    QCOMPARE(QCoro::waitFor(FolderMoveUtils::_getRealPath(root.filePath("none/x"))), root.filePath("none/x"));
}

QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
