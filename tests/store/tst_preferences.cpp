// The preferences store: texts and booleans kept across a reopen, a damaged file refused, a
// failed write reported to the caller, a link planted in the file's place replaced and never
// written through, and start-up keeping a damaged file aside as ".damaged" and saying so in
// "app_log.txt", a mistyped key left out alone with a note that outlives the clearing of the
// log; a file that cannot be read left as it is, the run going on with the defaults and the
// "Lang" header following the language all the same.
#include "http/HTTPService.h"
#include "logs/FileUtils.h"
#include "logs/FolderUtils.h"
#include "services/LocaleController.h"
#include "startup/LaunchBeforeCommand.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The text of the exception a task ends with, or an empty text. (Waiting on a task that throws
// would never return: the waiting helper does not pass exceptions on.)
QCoro::Task<QString> errorOf(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}
} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valuesSurviveReopen();
    void absentAndMistypedKeysAreNull();
    void damagedFileFailsInit_data();
    void damagedFileFailsInit();
    void openingTwiceIsAnError();
    void failedWriteReachesTheCaller();
    void writesReplaceAPlantedLink_data();
    void writesReplaceAPlantedLink();
    void startUpKeepsADamagedFileAsideAndLogsIt();
    void startUpWithAGoodFileKeepsIt();
    void mistypedKeysAreDroppedAlone_data();
    void mistypedKeysAreDroppedAlone();
    void startUpKeepsTheNoteOfADroppedKey();
    void unreadableFileIsLeftAsItIs_data();
    void unreadableFileIsLeftAsItIs();

private:
    static void write(const QString &path, const QByteArray &content);
    static QString appLog();
};

void TestPreferences::write(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QString TestPreferences::appLog() {
    QFile file(FileUtils::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestPreferences::init() {
    PreferencesHelper::close();
    QFile::remove(PreferencesStore::defaultPath());
    QFile::remove(PreferencesStore::defaultPath() + QStringLiteral(".damaged"));
    QFile::remove(FileUtils::logFilePath());
}

void TestPreferences::cleanup() {
    PreferencesHelper::close();
    QDir(PreferencesStore::defaultPath()).removeRecursively(); // left by a test that blocks the file
    HiveUtils::close();
}

void TestPreferences::valuesSurviveReopen() {
    PreferencesHelper::init();
    QCoro::waitFor(PreferencesHelper::setString(QStringLiteral("langCode"), QStringLiteral("zh")));
    QCoro::waitFor(PreferencesHelper::setString(QStringLiteral("userCode"), QStringLiteral("码 \"q\"\n")));
    QCoro::waitFor(PreferencesHelper::setBool(QStringLiteral("openT41"), true));
    QCoro::waitFor(PreferencesHelper::prefs()->setBool(QStringLiteral("autoLocatorDataKey"), false));
    QCoro::waitFor(PreferencesHelper::setString(QStringLiteral("copyFileStatus"), QString()));
    PreferencesHelper::close();

    PreferencesHelper::init();
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("langCode")), QStringLiteral("zh"));
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userCode")), QStringLiteral("码 \"q\"\n"));
    QCOMPARE(PreferencesHelper::getBool(QStringLiteral("openT41")), true);
    QCOMPARE(PreferencesHelper::getBool(QStringLiteral("autoLocatorDataKey")), false);
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("copyFileStatus")), QString(""));
    // No temporary file is left beside the store.
    const QFileInfo info(PreferencesStore::defaultPath());
    QCOMPARE(info.dir().entryList({QStringLiteral("preferences.json*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("preferences.json")});
}

void TestPreferences::absentAndMistypedKeysAreNull() {
    PreferencesHelper::init();
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userCode")), std::nullopt);
    QCOMPARE(PreferencesHelper::getBool(QStringLiteral("openT41")), std::nullopt);
    QCoro::waitFor(PreferencesHelper::setBool(QStringLiteral("openT41"), true));
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("openT41")), std::nullopt);
}

void TestPreferences::damagedFileFailsInit_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{\"langCode\": \"zh\"");
    QTest::newRow("binary") << QByteArray("\x00\xff\x10garbage", 10);
    QTest::newRow("array") << QByteArray("[\"zh\"]");
    QTest::newRow("empty file") << QByteArray();
}

void TestPreferences::damagedFileFailsInit() {
    QFETCH(QByteArray, content);
    write(PreferencesStore::defaultPath(), content);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PreferencesHelper::init());
    QCOMPARE(PreferencesHelper::prefs(), nullptr);
}

void TestPreferences::openingTwiceIsAnError() {
    PreferencesHelper::init();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PreferencesHelper::init());
    QVERIFY(PreferencesHelper::prefs() != nullptr);
}

void TestPreferences::failedWriteReachesTheCaller() {
    QTemporaryDir dir;
    // The store's folder cannot be created: its parent is a file.
    write(dir.filePath(QStringLiteral("blocker")), "x");
    PreferencesHelper::init(dir.filePath(QStringLiteral("blocker/preferences.json")));
    const QString error =
        QCoro::waitFor(errorOf(PreferencesHelper::setString(QStringLiteral("a"), QStringLiteral("b"))));
    QVERIFY2(error.startsWith(QStringLiteral("cannot write preferences")), qPrintable(error));
    // The program goes on; the value stays readable for this run.
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("a")), QStringLiteral("b"));
    QCOMPARE(QFile(dir.filePath(QStringLiteral("blocker"))).size(), 1);
}

void TestPreferences::writesReplaceAPlantedLink_data() {
    QTest::addColumn<bool>("dangling"); // the link names a file that does not exist yet
    QTest::newRow("link to a file") << false;
    QTest::newRow("dangling link") << true;
}

void TestPreferences::writesReplaceAPlantedLink() {
    QFETCH(bool, dangling);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    const QByteArray precious = R"({"langCode":"zh"})";
    if (!dangling)
        write(target, precious);
    const QString path = PreferencesStore::defaultPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(QFile::link(target, path));

    PreferencesHelper::init();
    QCoro::waitFor(PreferencesHelper::setString(QStringLiteral("userCode"), QStringLiteral("u")));

    // The store is a file of its own in place of the link; the link's target is untouched.
    const QFileInfo info(path);
    QVERIFY(!info.isSymLink());
    QVERIFY(info.isFile());
    QCOMPARE(QFileInfo::exists(target), !dangling);
    if (!dangling) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), precious);
    }
    PreferencesHelper::close();
    PreferencesHelper::init();
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userCode")), QStringLiteral("u"));
}

void TestPreferences::startUpKeepsADamagedFileAsideAndLogsIt() {
    const QString path = PreferencesStore::defaultPath();
    write(path + QStringLiteral(".damaged"), "an older one");
    write(path, "{damaged");
    LaunchBeforeCommand::setUp();
    QVERIFY(PreferencesHelper::prefs() != nullptr);
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("langCode")), std::nullopt);
    QVERIFY(!QFile::exists(path)); // recreated empty, written on first change
    // The damaged file is kept beside it, in place of an older one.
    QFile aside(path + QStringLiteral(".damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("{damaged"));
    QTRY_VERIFY(appLog().contains(QStringLiteral("[BeforeCommand]:init sp error: ")));
    const QString log = appLog();
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d: \[BeforeCommand\]:)"))
                 .match(log)
                 .hasMatch(),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("damaged preferences file")));
    QVERIFY2(log.contains(QStringLiteral("kept as ") + aside.fileName()), qPrintable(log));
    QVERIFY(HiveUtils::initialized());
}

void TestPreferences::startUpWithAGoodFileKeepsIt() {
    write(PreferencesStore::defaultPath(), R"({"langCode":"zh","openT41":true})");
    LaunchBeforeCommand::setUp();
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("langCode")), QStringLiteral("zh"));
    QTRY_VERIFY(appLog().contains(QStringLiteral("[BeforeCommand]:init sp complete\n")));
    QVERIFY(!appLog().contains(QStringLiteral("error")));
}

void TestPreferences::mistypedKeysAreDroppedAlone_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("dropped");
    QTest::newRow("number") << QByteArray(R"({"openT41":true,"lang":5,"langCode":"zh"})")
                            << QStringList{"lang"};
    QTest::newRow("object") << QByteArray(R"({"lang":{"a":1},"openT41":true,"langCode":"zh"})")
                            << QStringList{"lang"};
    QTest::newRow("null and list") << QByteArray(R"({"a":null,"openT41":true,"b":[1],"langCode":"zh"})")
                                   << QStringList{"a", "b"};
}

void TestPreferences::mistypedKeysAreDroppedAlone() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, dropped);
    write(PreferencesStore::defaultPath(), content);
    PreferencesHelper::init();
    QStringList left = PreferencesHelper::prefs()->droppedKeys();
    left.sort();
    QCOMPARE(left, dropped);
    QCOMPARE(PreferencesHelper::getBool(QStringLiteral("openT41")), true);
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("langCode")), QStringLiteral("zh"));
    for (const QString &key : dropped)
        QVERIFY(!PreferencesHelper::prefs()->containsKey(key));

    // The next change writes the file without the dropped keys and with the rest.
    QCoro::waitFor(PreferencesHelper::setString(QStringLiteral("userCode"), QStringLiteral("u")));
    PreferencesHelper::close();
    PreferencesHelper::init();
    QVERIFY(PreferencesHelper::prefs()->droppedKeys().isEmpty());
    QCOMPARE(PreferencesHelper::getBool(QStringLiteral("openT41")), true);
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("langCode")), QStringLiteral("zh"));
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userCode")), QStringLiteral("u"));
}

void TestPreferences::startUpKeepsTheNoteOfADroppedKey() {
    write(PreferencesStore::defaultPath(), R"({"openT41":true,"lang":5})");
    LaunchBeforeCommand::setUp();
    QVERIFY(QFile::exists(PreferencesStore::defaultPath()));
    QCOMPARE(PreferencesHelper::getBool(QStringLiteral("openT41")), true);
    QTRY_VERIFY(appLog().contains(QStringLiteral("left out lang")));
    // The home page clears the log at its first showing; the note stays.
    QCoro::waitFor(FileUtils::instance().deleteLogFile());
    const QString log = appLog();
    QVERIFY2(log.contains(QStringLiteral("left out lang")), qPrintable(log));
}

void TestPreferences::unreadableFileIsLeftAsItIs_data() {
    QTest::addColumn<bool>("folder"); // a folder in the file's place, else a file without permissions
    // Permissions do not stop the superuser: that row is skipped there, the folder row is not.
    QTest::newRow("no permission to read") << false;
    QTest::newRow("a folder in its place") << true;
}

void TestPreferences::unreadableFileIsLeftAsItIs() {
    QFETCH(bool, folder);
    const QString path = PreferencesStore::defaultPath();
    const QByteArray content = R"({"langCode":"zh","userAddress":"acct"})";
    if (folder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        write(path, content);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        if (QFile probe(path); probe.open(QIODevice::ReadOnly))
            QSKIP("permissions do not stop this user from reading (the superuser)");
    }
    HTTPService::setLocaleProvider(nullptr);
    LaunchBeforeCommand::setUp();

    // The run goes on with the defaults; the file is neither deleted, moved nor overwritten.
    QCOMPARE(PreferencesHelper::prefs(), nullptr);
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("langCode")), std::nullopt);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".damaged")));
    QTRY_VERIFY(appLog().contains(QStringLiteral("the file is left as it is")));
    QVERIFY2(appLog().contains(QStringLiteral("init sp error: cannot read ") + path), qPrintable(appLog()));

    // Back-end calls still carry the language the member picks for this run; it is not saved.
    LocaleController *controller = LocaleController::instance();
    QCoro::waitFor(controller->changeLocale(QStringLiteral("zh"), QStringLiteral("CN")));
    QCOMPARE(HTTPService::lang(), QStringLiteral("cn"));
    QCoro::waitFor(controller->changeLocale(QStringLiteral("en"), QStringLiteral("US")));
    QCOMPARE(HTTPService::lang(), QStringLiteral("en"));

    if (folder) {
        QVERIFY(QFileInfo(path).isDir());
    } else {
        QCOMPARE(QFileInfo(path).permissions(), QFileDevice::Permissions());
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
