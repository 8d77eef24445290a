// Where the real program keeps its files on Linux, seen from outside: the client runs as a child
// with HOME and the XDG folders of its own, started from a working folder of its own, against a
// devnet. The app storage directory (with the node's default storage) is under the user's data
// folder and the notice caches under the user's cache folder; nothing is written to the documents
// folder or to the folder the program was started from; a storage path the node's configuration
// already names is kept as it is.
#include "ClientProcess.h"
#include "DevnetProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <csignal>

namespace {

// A start on a busy machine, up to the first tick's notice fetch.
constexpr int kStartLimitMs = 90000;

QString appData(const ClientProcess &client) {
    return client.homePath() + QStringLiteral("/.local/share/Halvo/halvo_network/halvoL2");
}

QString cacheDir(const ClientProcess &client) {
    return client.homePath() + QStringLiteral("/.cache/Halvo/halvo_network");
}

QString nodeConfig(const ClientProcess &client) {
    return appData(client) + QStringLiteral("/.halvoedge/config.toml");
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything below `dir`, hidden files too, as paths relative to it.
QStringList contents(const QString &dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    return out;
}

} // namespace

class TestE2eFolders : public QObject {
    Q_OBJECT

    DevnetProcess _devnet;
    QTemporaryDir _assets;

    void startClient(ClientProcess &client);
    void endClient(ClientProcess &client);

private slots:
    void initTestCase();
    void defaultFoldersFollowXdg();
    void configuredStoragePathKept();
};

void TestE2eFolders::initTestCase() {
    QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
    QVERIFY(_assets.isValid());
    QVERIFY2(_devnet.clientAssets(qEnvironmentVariable("HALVO_ASSETS_DIR"), _assets.path()),
             qPrintable(_devnet.errorText()));
}

void TestE2eFolders::startClient(ClientProcess &client) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QVERIFY(client.start(_assets.path(), env));
    // The first configuration of the node is written, and the first tick fetched the notices.
    QTRY_VERIFY2_WITH_TIMEOUT(readAll(nodeConfig(client)).contains("[Storage]") &&
                                  !QDir(cacheDir(client))
                                       .entryList({QStringLiteral("localDataNoticeLitKey*")}, QDir::Files)
                                       .isEmpty(),
                              client.output().right(3000).constData(), kStartLimitMs);
}

void TestE2eFolders::endClient(ClientProcess &client) {
    client.signal(SIGTERM);
    QVERIFY2(client.waitForEnd(30000), client.output().right(3000).constData());
    QCOMPARE(client.exitCode(), 0);
}

void TestE2eFolders::defaultFoldersFollowXdg() {
    ClientProcess client;
    startClient(client);
    if (QTest::currentTestFailed())
        return;
    endClient(client);

    // The node's default storage is in the app storage directory, under the user's data folder.
    const QByteArray config = readAll(nodeConfig(client));
    QVERIFY2(config.contains(QStringLiteral("Path = \"%1/storage\"").arg(appData(client)).toUtf8()),
             config.constData());
    // The notice caches are in the user's cache folder; no documents folder was made.
    QVERIFY(QFile::exists(cacheDir(client) + QStringLiteral("/localDataNoticeLitKey_en")));
    QVERIFY(!QFileInfo::exists(client.homePath() + QStringLiteral("/Documents")));
    // The folder the program was started from is as empty as it was.
    QCOMPARE(contents(client.workPath()), QStringList());
}

void TestE2eFolders::configuredStoragePathKept() {
    ClientProcess client;
    // A member whose node already keeps its data in a folder of their choice (an earlier run
    // from another working folder wrote it so).
    const QString chosen = client.homePath() + QStringLiteral("/chosen/halvoL2/storage");
    QByteArray config = readAll(_assets.path() + QStringLiteral("/configs/config.toml"));
    QVERIFY(config.contains("Path = \"./storage\""));
    config.replace("Path = \"./storage\"", QStringLiteral("Path = \"%1\"").arg(chosen).toUtf8());
    QVERIFY(QDir().mkpath(QFileInfo(nodeConfig(client)).absolutePath()));
    QFile file(nodeConfig(client));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config);
    file.close();

    startClient(client);
    if (QTest::currentTestFailed())
        return;
    endClient(client);
    const QByteArray after = readAll(nodeConfig(client));
    QVERIFY2(after.contains(QStringLiteral("Path = \"%1\"").arg(chosen).toUtf8()), after.constData());
    QVERIFY2(!QFileInfo::exists(appData(client) + QStringLiteral("/storage")), after.constData());
    QCOMPARE(contents(client.workPath()), QStringList());
}

QTEST_GUILESS_MAIN(TestE2eFolders)
#include "tst_e2e_folders.moc"
