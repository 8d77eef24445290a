// Two actors at once on the node's life, against the real engine and a local network: the tray's
// press while the storage pane applies a size change, the command line's stop during a migration's
// restart, and the access-point switch during the member's own start. Each pair ends in one
// consistent state with one engine call sequence (read from the channel, in the order sent), and
// the one that waited or was refused is told why.
#include "bridge/DaemonBridge.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "ffi/IsolateCallAgent.h"
#include "kit/CustomToast.h"
#include "kit/DialogHost.h"
#include "pages/home/locators/LatencyDataProvider.h"
#include "pages/setting/storage/PageSettingStorageLogic.h"
#include "pages/setting/storage/ProgressDialogWidget.h"
#include "pages/setting/storage/StorageMigration.h"
#include "services/LangTranslations.h"
#include "services/NodeLife.h"
#include "services/NodePress.h"
#include "services/PageBaseLogic.h"
#include "startup/InstanceCommands.h"
#include "startup/StateMyApp.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"

#include "DevnetProcess.h"
#include "RunTask.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The engine methods sent through the run's channel while it lives, in order.
class CallLog {
public:
    CallLog() {
        _connection =
            QObject::connect(&IsolateCallAgent::instance(), &IsolateCallAgent::methodSent,
                             [this](const QByteArray &method) { _methods << QString::fromUtf8(method); });
    }
    ~CallLog() { QObject::disconnect(_connection); }
    CallLog(const CallLog &) = delete;
    CallLog &operator=(const CallLog &) = delete;

    // The calls that change the node (starts, stops, restarts, configuration writes), the looks
    // at its state left out.
    QStringList lifeCalls() const {
        static const QStringList life{"startDaemon", "stopDaemon", "restart", "mergeConfig"};
        QStringList calls;
        for (const QString &method : _methods)
            if (life.contains(method))
                calls << method;
        return calls;
    }

private:
    QStringList _methods;
    QMetaObject::Connection _connection;
};

QCoro::Task<QString> pickFixed(QString folder) {
    co_return folder;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString busyText(const char *what) {
    return QStringLiteral("The node is %1. Please try again when it has finished.").arg(QLatin1String(what));
}

int topmostSheet() {
    return DialogHost::instance()->topmost(DialogKind::SuccessfullyFailure);
}

} // namespace

class TstNodeLife : public QObject {
    Q_OBJECT

    DevnetProcess _devnet;
    std::unique_ptr<DaemonBridge> _bridge;

    bool runsOnline() const { return _bridge->nodeState().running() && _bridge->nodeState().online(); }

private slots:
    void initTestCase() {
        LangTranslations::instance();
        PreferencesHelper::init();
        HiveUtils::initHive();
        PageBaseLogic::setRestartApplication([] {});
        QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
        _bridge = std::make_unique<DaemonBridge>();
        _bridge->setRetryDelay(200ms);
        _bridge->setNodeState(&NodeState::instance());
        runTask(_bridge->loadDaemonConfig());
        _bridge->cfgs().setLocatorURL(_devnet.base() + QStringLiteral("/ap/hk-1"));
        QVERIFY(runTask(_bridge->writeDaemonCfgs()).ok());
        runTask(_bridge->loadDaemonConfig());
        // The run's bridge, the one the node's life service and the panes act on.
        ServiceRegistry::use<DaemonBridge>(_bridge.get());
    }
    void cleanup() {
        DialogHost::instance()->closeAll();
        if (_bridge->nodeState().running())
            QVERIFY(runTask(_bridge->stopDaemon()).verified);
        QCOMPARE(NodeState::instance().activity(), NodeState::Idle);
    }
    void cleanupTestCase() {
        StorageMigration::setBridge(nullptr);
        ServiceRegistry::use<DaemonBridge>(nullptr);
        HiveUtils::close();
        PreferencesHelper::close();
    }

    void trayPressWhileAPaneAppliesAChange_data();
    void trayPressWhileAPaneAppliesAChange();
    void commandLineStopDuringAMigrationRestart();
    void accessPointSwitchDuringAManualStart_data();
    void accessPointSwitchDuringAManualStart();
    void exitWaitsForTheActionUnderWayThenStops();
};

// The storage pane writes a new size and brings the node up again (started when it was stopped,
// restarted when it ran); the tray's press meanwhile (Start on a stopped node, Stop on a running
// one) is refused at once with a toast naming what is under way, and never reaches the engine.
void TstNodeLife::trayPressWhileAPaneAppliesAChange_data() {
    QTest::addColumn<bool>("runningBefore");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("stopped: the tray's Start") << false << QStringList{"mergeConfig", "startDaemon"};
    QTest::newRow("online: the tray's Stop") << true << QStringList{"mergeConfig"};
}

void TstNodeLife::trayPressWhileAPaneAppliesAChange() {
    QFETCH(bool, runningBefore);
    QFETCH(QStringList, calls);
    if (runningBefore)
        QVERIFY(runTask(_bridge->startDaemon()).verified);
    QCOMPARE(runsOnline(), runningBefore);
    PageSettingStorageLogic pane(nullptr);
    const qint64 wanted = _bridge->cfgs().storageGb() == 40 ? 41 : 40;
    pane.pageState()->setSizeText(QString::number(wanted));

    CallLog log;
    auto change = pane.onChangeStrange2();
    QTRY_COMPARE_WITH_TIMEOUT(NodeState::instance().activity(), NodeState::Restarting, 10000);
    auto press = StateMyApp::runTrayNodeAction({}, !runningBefore);
    QVERIFY(press.isReady());
    QCOMPARE(CustomToast::instance()->message(), busyText("restarting"));

    QTRY_VERIFY_WITH_TIMEOUT(change.isReady(), 60000);
    QCOMPARE(log.lifeCalls(), calls);
    QVERIFY(runsOnline());
    QCOMPARE(NodeState::instance().activity(), NodeState::Idle);
    runTask(_bridge->loadDaemonConfig());
    QCOMPARE(_bridge->cfgs().storageGb(), wanted);
    QVERIFY(topmostSheet() != 0);
    QCOMPARE(DialogHost::instance()->props(topmostSheet()).value("title").toString(),
             QStringLiteral("Modified successfully"));
}

// A move of the storage ends with its restart of the node (started: it was stopped for the move);
// the command line's stop meanwhile is told it waits, waits, and then stops the node: one start,
// then one stop, and the node ends stopped.
void TstNodeLife::commandLineStopDuringAMigrationRestart() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString old = root.filePath(QStringLiteral("old/halvoStorage"));
    writeFile(QDir(old).filePath(QStringLiteral("blocks/a")), QByteArray(4096, 'a'));
    QDir().mkpath(root.filePath(QStringLiteral("new")));
    _bridge->cfgs().setStoragePath(old);
    QVERIFY(runTask(_bridge->writeDaemonCfgs()).ok());
    runTask(_bridge->loadDaemonConfig());
    StorageMigration::setBridge(_bridge.get());
    const QString picked = root.filePath(QStringLiteral("new"));
    StorageMigration::setFolderPicker([picked] { return pickFixed(picked); });

    StorageMigration &migration = StorageMigration::instance();
    runTask(migration.onChangePath(nullptr, old));
    QVERIFY(migration.progressDialog() != nullptr);
    const int id = migration.progressDialog()->dialogId();
    DialogHost::instance()->act(id, QStringLiteral("start"));
    QTRY_COMPARE_WITH_TIMEOUT(migration.progressDialog()->status(), int(ProgressDialogWidget::Copied), 60000);

    // The command line's caller, on a socket of its own.
    QLocalServer server;
    QVERIFY(server.listen(QStringLiteral("tst_node_life_%1").arg(QCoreApplication::applicationPid())));
    QLocalSocket caller;
    caller.connectToServer(server.fullServerName());
    QVERIFY(server.waitForNewConnection(5000));
    QPointer<QLocalSocket> served = server.nextPendingConnection();
    InstanceCommands commands(QStringLiteral("headless"));

    CallLog log;
    DialogHost::instance()->act(id, QStringLiteral("done"));
    QTRY_COMPARE_WITH_TIMEOUT(NodeState::instance().activity(), NodeState::Restarting, 10000);
    auto stop = commands.startOrStop(false, served);
    QTRY_VERIFY_WITH_TIMEOUT(caller.canReadLine(), 10000);
    QVERIFY2(caller.readLine().contains(
                 "\"waiting\":\"the node is restarting; this command waits for it to finish\""),
             "the caller is told that its stop waits");
    QTRY_VERIFY_WITH_TIMEOUT(stop.isReady(), 60000);
    const InstanceCommands::Reply reply = runTask(std::move(stop));
    QCOMPARE(reply.value("exit", -1), 0);
    QCOMPARE(QString::fromStdString(reply.value("message", std::string())),
             QStringLiteral("the node is stopped"));
    QCOMPARE(log.lifeCalls(), (QStringList{"startDaemon", "stopDaemon"}));
    QVERIFY(!_bridge->nodeState().running());
    // The migration's restart had ended before the stop began: its success sheet is there.
    QVERIFY(topmostSheet() != 0);
    QCOMPARE(DialogHost::instance()->props(topmostSheet()).value("title").toString(),
             QStringLiteral("Modified successfully"));
    StorageMigration::setBridge(nullptr);
}

// The member's Start (the dashboard's button and the tray make the same call) runs; the member's
// own choice of an access point meanwhile is refused with a toast, while the automatic switch
// waits its turn and then writes and restarts the node that has just started.
void TstNodeLife::accessPointSwitchDuringAManualStart_data() {
    QTest::addColumn<bool>("member");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("the member's choice is refused") << true << QStringList{"startDaemon"};
    QTest::newRow("the automatic switch waits") << false << QStringList{"startDaemon", "mergeConfig"};
}

void TstNodeLife::accessPointSwitchDuringAManualStart() {
    QFETCH(bool, member);
    QFETCH(QStringList, calls);
    QVERIFY(!_bridge->nodeState().running());
    const QString configured = _bridge->cfgs().locatorURL();
    const QString other =
        _devnet.base() + (configured.endsWith(QLatin1String("/ap/hk-1")) ? QStringLiteral("/ap/sg-1")
                                                                         : QStringLiteral("/ap/hk-1"));
    LatencyDataProvider provider(_bridge.get());

    CallLog log;
    auto start = NodePress::run(NodePress::Start);
    QCOMPARE(NodeState::instance().activity(), NodeState::Starting);
    auto change = provider.switchLocator(member ? NodeActor::Member : NodeActor::Queued, 20,
                                         QColor(Qt::green), other, false);
    // The member is refused at once and told why; the automatic switch waits.
    QCOMPARE(change.isReady(), member);
    if (member)
        QCOMPARE(CustomToast::instance()->message(), busyText("starting"));
    QTRY_VERIFY_WITH_TIMEOUT(start.isReady() && change.isReady(), 60000);
    QCOMPARE(runTask(std::move(start)).kind, NodeOutcome::Done);
    QCOMPARE(runTask(std::move(change)).kind, member ? NodeOutcome::Refused : NodeOutcome::Done);
    QCOMPARE(log.lifeCalls(), calls);
    QVERIFY(runsOnline());
    runTask(_bridge->loadDaemonConfig());
    QCOMPARE(_bridge->cfgs().locatorURL(), member ? configured : other);
}

// The program ends during the member's start: the start ends first, the command line's stop that
// waited behind it is refused (the exit stops the node), the exit's stop follows, and from then on
// every press is refused, saying that the program is closing.
void TstNodeLife::exitWaitsForTheActionUnderWayThenStops() {
    QVERIFY(!_bridge->nodeState().running());
    InstanceCommands commands(QStringLiteral("headless"));
    CallLog log;
    auto start = NodePress::run(NodePress::Start);
    QCOMPARE(NodeState::instance().activity(), NodeState::Starting);
    auto waiting = commands.startOrStop(false);
    auto exit = NodeLife::instance().stopForExit();
    QTRY_VERIFY_WITH_TIMEOUT(start.isReady() && waiting.isReady() && exit.isReady(), 60000);
    QCOMPARE(runTask(std::move(start)).kind, NodeOutcome::Done);
    const InstanceCommands::Reply refused = runTask(std::move(waiting));
    QCOMPARE(refused.value("exit", -1), 1);
    QCOMPARE(QString::fromStdString(refused.value("message", std::string())),
             QStringLiteral("halvo_network is ending; it stops the node on its way out"));
    QCOMPARE(runTask(std::move(exit)).kind, NodeOutcome::Done);
    QCOMPARE(log.lifeCalls(), (QStringList{"startDaemon", "stopDaemon"}));
    QVERIFY(!_bridge->nodeState().running());

    auto press = StateMyApp::runTrayNodeAction({}, true);
    QVERIFY(press.isReady());
    QCOMPARE(CustomToast::instance()->message(),
             QStringLiteral("Halvo Network is closing and stops the node."));
    QCOMPARE(log.lifeCalls(), (QStringList{"startDaemon", "stopDaemon"}));
    // The next test case's program is not ending.
    ServiceRegistry::remove<NodeLife>();
}

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TstNodeLife test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_node_life.moc"
