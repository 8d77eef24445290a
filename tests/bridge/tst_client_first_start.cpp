// The client program on a machine where it never ran: started for 10 seconds against the real
// engine with an empty app data directory, it creates its folders and the copy of the default
// configuration, asks the engine for the daemon state, and (the node having no id yet) sends
// the configuration once, which the engine stores in the node's repository.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestClientFirstStart : public QObject {
    Q_OBJECT

private slots:
    void firstStart();
};

void TestClientFirstStart::firstStart() {
    QTemporaryDir home;
    QTemporaryDir work;
    QVERIFY(home.isValid() && work.isValid());
    const QString dataHome = home.filePath("share");
    const QString appData = QDir(dataHome).filePath("Halvo/halvo_network/halvoL2");
    const QString nodeConfig = QDir(appData).filePath(".halvoedge/config.toml");

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("QT_LOGGING_RULES", "*.debug=true");
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(work.path());
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QDir(qEnvironmentVariable("HALVO_BIN_DIR")).filePath("halvo_network"), {});
    QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));
    QDeadlineTimer tenSeconds(10000);

    QByteArray output;
    auto settled = [&] {
        output += client.readAll();
        return QFile::exists(nodeConfig) && output.count("loadDaemonConfig:") >= 2 &&
               output.contains("daemonState:");
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    // Let the rest of the ten seconds pass: no second configuration goes out.
    QTest::qWait(static_cast<int>(tenSeconds.remainingTime()));
    output += client.readAll();
    client.terminate();
    if (!client.waitForFinished(5000))
        client.kill();
    output += client.readAll();

    QVERIFY2(QDir(appData).exists(), output.constData());
    // The app storage directory is not in the working folder the program was started from.
    QVERIFY(!QDir(work.filePath("halvoL2")).exists());
    QFile asset(QDir(qEnvironmentVariable("HALVO_ASSETS_DIR")).filePath("configs/config.toml"));
    QFile copy(QDir(appData).filePath("config.toml"));
    QVERIFY(asset.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), asset.readAll());

    QVERIFY2(output.contains("daemonState:{\"code\":0"), output.constData());
    // One "mergeConfig": the configuration is loaded at start and once more after the engine
    // stored it.
    QCOMPARE(output.count("loadDaemonConfig:"), 2);
    QVERIFY(!output.contains("loadDaemonConfig=error="));
    // The node's storage path is resolved against the app storage directory (on Linux the app
    // data directory, under XDG_DATA_HOME).
    QVERIFY(output.contains(QDir(appData).filePath("storage").toUtf8()));
    QVERIFY(QFile::exists(nodeConfig));
}

QTEST_GUILESS_MAIN(TestClientFirstStart)
#include "tst_client_first_start.moc"
