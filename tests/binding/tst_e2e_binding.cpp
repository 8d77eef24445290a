// The whole client from a fresh start with the real engine and a local network: an identity code
// issued by the network (as a member gets one), Start Earning, the code entered and confirmed
// on the binding page, and the account shown there and recorded by the network.
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogHost.h"
#include "services/GlobalService.h"
#include "startup/AppStart.h"
#include "startup/StateMyApp.h"

#include "BindingTestSupport.h"
#include "DevnetProcess.h"
#include "QmlTree.h"

#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "startup/QmlPlugins.h"

using namespace BindingTestSupport;

class TestE2eBinding : public QObject {
    Q_OBJECT

    DevnetProcess devnet;
    QTemporaryDir assets;
    std::unique_ptr<StateMyApp> app;

    QQuickItem *scene() const { return app->window()->contentItem(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void issueStartBindSeeTheAccount();
};

void TestE2eBinding::initTestCase() {
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    QVERIFY(assets.isValid());
    QVERIFY2(devnet.clientAssets(qEnvironmentVariable("HALVO_ASSETS_DIR"), assets.path()),
             qPrintable(devnet.errorText()));
    qputenv("HALVO_ASSETS_DIR", assets.path().toUtf8());
    AppStart::prepare(*qApp);
    app = std::make_unique<StateMyApp>();
    app->start();
    QVERIFY(app->window());
    QTRY_VERIFY_WITH_TIMEOUT(app->startupFinished(), 30000);
    QTRY_VERIFY(QmlTree::find(scene(), QStringLiteral("IndexPage")));
}

void TestE2eBinding::cleanupTestCase() {
    if (app && BridgeMgr::dBridge().running) {
        const auto stopping = BridgeMgr::dBridge().stopDaemon();
        QTRY_VERIFY_WITH_TIMEOUT(!BridgeMgr::dBridge().running, 20000);
    }
    DialogHost::instance()->closeAll();
    app.reset();
    devnet.stop();
    AppStart::finish();
}

void TestE2eBinding::issueStartBindSeeTheAccount() {
    // The member asks the network for a code.
    QProcess issue;
    issue.start(DevnetProcess::program(),
                {QStringLiteral("--port"), QString::number(devnet.port()), QStringLiteral("--issue-code")});
    QVERIFY(issue.waitForFinished(20000));
    // It prints the code, then the account in brackets.
    const QString code =
        QString::fromUtf8(issue.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 0, 0);
    QVERIFY2(code.size() == 36, qPrintable(code.left(8)));

    // Start Earning.
    QmlTree::click(QmlTree::find(scene(), QStringLiteral("StartButton")));
    QTRY_VERIFY_WITH_TIMEOUT(GlobalService::instance().online(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!GlobalService::instance().nodeId().isEmpty(), 30000);
    const QString nodeId = GlobalService::instance().nodeId();

    // The binding page: the code entered, Connect, the account confirmed.
    QmlTree::click(QmlTree::find(scene(), QStringLiteral("railItem1")));
    QTRY_VERIFY(bindingState(scene()) != nullptr);
    StateBindingWidget *state = bindingState(scene());
    QVERIFY(!state->bound());
    state->setCodeText(code);
    QmlTree::click(QmlTree::find(scene(), QStringLiteral("connectButton")));
    QTRY_VERIFY_WITH_TIMEOUT(dialog(DialogKind::Binding) != 0, 30000);
    const QString account = prop(dialog(DialogKind::Binding), "email");
    QVERIFY(!account.isEmpty());
    DialogHost::instance()->act(dialog(DialogKind::Binding), QStringLiteral("confirm"));

    // The page shows the account; the network recorded the binding.
    QTRY_VERIFY_WITH_TIMEOUT(QmlTree::find(scene(), QStringLiteral("BindingWidget")) != nullptr, 30000);
    QCOMPARE(QmlTree::text(scene(), QStringLiteral("boundAccount")), account);
    QCOMPARE(devnetNode(devnet, nodeId).value(QStringLiteral("bound_code")).toString(), code);
    QVERIFY(!indexState(scene())->tokenBadge());
}

QTEST_MAIN(TestE2eBinding)
#include "tst_e2e_binding.moc"
