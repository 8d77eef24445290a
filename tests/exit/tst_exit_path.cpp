// The program ends on one path, whatever ends it: the tray's Exit while the node is online or
// still starting, a quit from the desktop, SIGTERM, SIGINT and the display server going away.
// Each case runs the real client (with the real engine) as a child against a devnet, and
// checks that it ends within 7 s with status 0, that the node's stop was answered within its own
// bound, that the network saw the node go offline, and that nothing crashed or was reported by a
// sanitizer on the way out.
#include "ClientProcess.h"
#include "DevnetProcess.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace {

// The bound of the whole exit: the node's stop (5 s at most) and the engine's end.
constexpr int kExitBoundMs = 7000;
// A node start on a busy machine, with the engine registering at the devnet.
constexpr int kStartLimitMs = 90000;

} // namespace

class TestExitPath : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endsOnTheExitPath_data();
    void endsOnTheExitPath();
    void lostDisplayEndsOnTheExitPath();

private:
    // The devnet's nodes: id → online.
    QHash<QString, bool> nodes() const;
    void checkEndedCleanly(ClientProcess &client);

    DevnetProcess _devnet;
    QTemporaryDir _assets;
};

void TestExitPath::initTestCase() {
    QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
    QVERIFY(_assets.isValid());
    QVERIFY2(_devnet.clientAssets(qEnvironmentVariable("HALVO_ASSETS_DIR"), _assets.path()),
             qPrintable(_devnet.errorText()));
}

QHash<QString, bool> TestExitPath::nodes() const {
    QHash<QString, bool> out;
    const QJsonArray list = _devnet.request("GET", QStringLiteral("/control/state"))
                                .json()
                                .value(QLatin1String("data"))
                                .toObject()
                                .value(QLatin1String("nodes"))
                                .toArray();
    for (const QJsonValue &node : list)
        out.insert(node[QLatin1String("id")].toString(), node[QLatin1String("online")].toBool());
    return out;
}

void TestExitPath::checkEndedCleanly(ClientProcess &client) {
    QVERIFY2(client.waitForEnd(kExitBoundMs), client.output().right(4000).constData());
    const QByteArray fault = client.faultReport();
    QVERIFY2(fault.isEmpty(), fault.constData());
    QVERIFY2(client.exitStatus() == QProcess::NormalExit, client.output().right(4000).constData());
    QVERIFY2(client.exitCode() == 0, client.output().right(4000).constData());
    // The steps of the exit path ran (the node stop, the engine's end) and finished.
    QVERIFY2(client.output().contains("exit: done") || client.output().contains("running the exit steps"),
             client.output().right(4000).constData());
    QVERIFY2(!client.output().contains("did not end in time"), client.output().right(4000).constData());
    // The node's stop was answered within its own bound.
    QVERIFY2(!client.output().contains("did not answer the stop in time"),
             client.output().right(4000).constData());
    // The network was told: no node is left online (a node that vanished without its
    // offline notice would stay online for 30 s).
    const QHash<QString, bool> all = nodes();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        QVERIFY2(!it.value(), qPrintable(QStringLiteral("node %1 still online").arg(it.key())));
}

void TestExitPath::endsOnTheExitPath_data() {
    QTest::addColumn<QString>("mode");       // what the client's test hook does
    QTest::addColumn<QByteArray>("trigger"); // the line after which the exit is under way
    QTest::addColumn<int>("signalNumber");   // sent after the trigger line, 0 for none
    QTest::addColumn<bool>("wasOnline");     // the network saw the node online before

    QTest::newRow("tray Exit while online") << "online-exit" << QByteArray("test-node: online") << 0 << true;
    QTest::newRow("desktop quit while online")
        << "online-quit" << QByteArray("test-node: online") << 0 << true;
    QTest::newRow("tray Exit while starting")
        << "start-exit" << QByteArray("test-node: starting") << 0 << false;
    QTest::newRow("SIGTERM while online")
        << "start" << QByteArray("test-node: online") << int(SIGTERM) << true;
    QTest::newRow("SIGINT while online") << "start" << QByteArray("test-node: online") << int(SIGINT) << true;
    // Nothing started the node: the first state poll says it is stopped, and the stop finds it so.
    QTest::newRow("SIGTERM while stopped")
        << "" << QByteArray("daemonState:{\"code\":0") << int(SIGTERM) << false;
}

void TestExitPath::endsOnTheExitPath() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, trigger);
    QFETCH(int, signalNumber);
    QFETCH(bool, wasOnline);

    const QHash<QString, bool> before = nodes();
    ClientProcess client;
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVO_TEST_NODE"), mode);
    QVERIFY(client.start(_assets.path(), env));
    QVERIFY2(client.waitForLine(trigger, kStartLimitMs), client.output().right(4000).constData());
    if (signalNumber != 0) {
        // The network sees this node online before the signal.
        if (wasOnline)
            QTRY_VERIFY_WITH_TIMEOUT(nodes().size() > before.size() && nodes().values().contains(true),
                                     20000);
        client.signal(signalNumber);
    }
    checkEndedCleanly(client);
    QVERIFY2(client.output().contains("exit: stopping the node"), client.output().right(4000).constData());
    if (wasOnline)
        QVERIFY(nodes().size() > before.size()); // the node registered, and is offline now
}

void TestExitPath::lostDisplayEndsOnTheExitPath() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("no Xvfb on this machine");
    // A display server of this test's own; -displayfd tells the number it took.
    QProcess server;
    server.setProgram(xvfb);
    server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x840x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start();
    QVERIFY(server.waitForStarted(10000));
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(20000))
        number += server.readAllStandardOutput();
    QVERIFY2(number.trimmed().toInt() > 0 || number.trimmed() == "0", number.constData());

    const QHash<QString, bool> before = nodes();
    ClientProcess client;
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    env.insert(QStringLiteral("HALVO_TEST_NODE"), QStringLiteral("start"));
    QVERIFY(client.start(_assets.path(), env));
    QVERIFY2(client.waitForLine("test-node: online", kStartLimitMs), client.output().right(4000).constData());
    QTRY_VERIFY_WITH_TIMEOUT(nodes().size() > before.size() && nodes().values().contains(true), 20000);

    server.kill();
    QVERIFY(server.waitForFinished(10000));
    checkEndedCleanly(client);
    QVERIFY2(client.output().contains("running the exit steps"), client.output().right(4000).constData());
}

QTEST_GUILESS_MAIN(TestExitPath)
#include "tst_exit_path.moc"
