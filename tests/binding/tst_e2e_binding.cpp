// The whole client from a fresh start with the real engine and a local network: an identity code
// issued by the network (as a member gets one), Start Earning, the code entered and confirmed
// on the binding page, and the account shown there and recorded by the network; then neither the
// code nor the node's signature of it in any log file or console line of the run.
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogHost.h"
#include "logs/LogManager.h"
#include "services/GlobalService.h"

#include "BindingTestSupport.h"
#include "ClientRunFixture.h"
#include "DevnetProcess.h"
#include "QmlTree.h"
#include "RunTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include "startup/QmlPlugins.h"

using namespace BindingTestSupport;

namespace {
// Every console line of the run, as the client's own handler sees it.
QStringList recorded;
QtMessageHandler clientHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    recorded << message;
    if (clientHandler != nullptr)
        clientHandler(type, context, message);
}

// The texts of the client's log files: its daily files and the engine's log (the logs folder),
// and any log the engine keeps in its home.
QString logFilesText(int *files) {
    QStringList paths;
    QDirIterator logs(LogManager::getLogDir(), QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext())
        paths << logs.next();
    QDirIterator engine(DaemonBridge::edgeHomeDir(), {QStringLiteral("*.log"), QStringLiteral("*.log.*")},
                        QDir::Files, QDirIterator::Subdirectories);
    while (engine.hasNext())
        paths << engine.next();
    QString text;
    *files = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            text += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
            ++*files;
        }
    }
    return text;
}
} // namespace

class TestE2eBinding : public QObject {
    Q_OBJECT

    ClientRunFixture client;
    QString code; // the identity code bound by the run

    QQuickItem *scene() const { return client.scene(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void issueStartBindSeeTheAccount();
    void noCodeOrSignatureInAnyLogLine();
};

void TestE2eBinding::initTestCase() {
    client.start();
    if (QTest::currentTestFailed())
        return;
    // After the client's own handler is in place, so that both see every line.
    clientHandler = qInstallMessageHandler(recordMessage);
}

void TestE2eBinding::cleanupTestCase() {
    qInstallMessageHandler(clientHandler);
    client.stop();
}

void TestE2eBinding::issueStartBindSeeTheAccount() {
    // The member asks the network for a code.
    QProcess issue;
    issue.start(DevnetProcess::program(), {QStringLiteral("--port"), QString::number(client.devnet.port()),
                                           QStringLiteral("--issue-code")});
    QVERIFY(issue.waitForFinished(20000));
    // It prints the code, then the account in brackets.
    code = QString::fromUtf8(issue.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 0, 0);
    QVERIFY2(code.size() == 36, qPrintable(code.left(8)));

    // Start Earning.
    QmlTree::click(QmlTree::find(scene(), QStringLiteral("StartButton")));
    QTRY_VERIFY_WITH_TIMEOUT(NodeState::instance().online(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!GlobalService::instance().nodeId().isEmpty(), 30000);
    const QString nodeId = GlobalService::instance().nodeId();

    // The binding page: the code entered, Connect, the account confirmed.
    QmlTree::click(QmlTree::find(scene(), QStringLiteral("railItem1")));
    QTRY_VERIFY(bindingState(scene()) != nullptr);
    StateBindingWidget *state = bindingState(scene());
    QVERIFY(!state->bound());
    state->setCodeText(code);
    QmlTree::click(QmlTree::find(scene(), QStringLiteral("connectButton")));
    QTRY_VERIFY_WITH_TIMEOUT(bindingDialog() != 0, 30000);
    const QString account = prop(bindingDialog(), "email");
    QVERIFY(!account.isEmpty());
    DialogHost::instance()->act(bindingDialog(), QStringLiteral("confirm"));

    // The page shows the account; the network recorded the binding.
    QTRY_VERIFY_WITH_TIMEOUT(QmlTree::find(scene(), QStringLiteral("BindingWidget")) != nullptr, 30000);
    QCOMPARE(QmlTree::text(scene(), QStringLiteral("boundAccount")), account);
    QCOMPARE(devnetNode(client.devnet, nodeId).value(QStringLiteral("bound_code")).toString(), code);
    QVERIFY(!indexState(scene())->tokenBadge());
}

void TestE2eBinding::noCodeOrSignatureInAnyLogLine() {
    QVERIFY(!code.isEmpty());
    // The node's signature of the code (its key signs the same text the same way).
    const QString signature = runTask(BridgeMgr::dBridge().sign(code)).signature;
    QVERIFY(signature.size() > 32);
    // The attempt printed its steps, the signature masked, and logged the binding request.
    QVERIFY(recorded.contains(QStringLiteral("bind :nodeSign=***")));
    QVERIFY(recorded.contains(QStringLiteral("bind :bindingAccount=code=0")));

    // The records collected since the last save are written now, as the 5-second save would.
    LogManager *logs = ServiceRegistry::find<LogManager>();
    QVERIFY(logs != nullptr);
    logs->saveCollected();
    int files = 0;
    QTRY_VERIFY_WITH_TIMEOUT(logFilesText(&files).contains(QStringLiteral("binding:")), 20000);
    const QString everything = logFilesText(&files) + recorded.join(QLatin1Char('\n'));
    QVERIFY2(files >= 2, "the client's daily log and the engine's log were expected");
    for (const QString &secret : {code, signature}) {
        QVERIFY2(!everything.contains(secret, Qt::CaseInsensitive), qPrintable(secret.left(8)));
        QVERIFY2(
            !everything.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret)), Qt::CaseInsensitive),
            qPrintable(secret.left(8)));
    }
}

QTEST_MAIN(TestE2eBinding)
#include "tst_e2e_binding.moc"
