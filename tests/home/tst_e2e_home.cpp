// The whole client against the real engine and a local network: the program starts as it does
// for a member (splash, start-up steps, home page), "Start Earning" is pressed on the dashboard,
// the node comes online with its id shown, rewards arrive and today's reward grows; "Stop
// Earning" stops it.
#include "RunBridges.h"
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "bridge/MinerInfo.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogHost.h"
#include "services/GlobalService.h"

#include "ClientRunFixture.h"
#include "QmlTree.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "startup/QmlPlugins.h"

namespace {

// The number a text shows ("12.345"); -1 when there is none.
double numberIn(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : -1;
}

} // namespace

class TestE2eHome : public QObject {
    Q_OBJECT

    ClientRunFixture client;

    QQuickItem *scene() const { return client.scene(); }
    QString text(const char *name) const { return QmlTree::text(scene(), QString::fromLatin1(name)); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startEarningThenStop();
};

void TestE2eHome::initTestCase() {
    client.start();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ServiceRegistry::find<MinerBridge>() != nullptr);
}

void TestE2eHome::cleanupTestCase() {
    client.stop();
}

void TestE2eHome::startEarningThenStop() {
    QCOMPARE(text("statusText"), QStringLiteral("Node status:Pending connection"));
    QCOMPARE(text("startButtonText"), QStringLiteral("Start Earning"));
    QVERIFY(!QmlTree::find(scene(), QStringLiteral("NodeDriverId"))->isVisible());

    QmlTree::click(QmlTree::find(scene(), QStringLiteral("StartButton")));
    QTRY_VERIFY(QmlTree::find(scene(), QStringLiteral("CustomLoadingDialog")));
    QTRY_COMPARE_WITH_TIMEOUT(text("statusText"), QStringLiteral("Node status:Normal"), 30000);
    QTRY_VERIFY(!QmlTree::find(scene(), QStringLiteral("CustomLoadingDialog")));
    QVERIFY(!QmlTree::find(scene(), QStringLiteral("ErrorSheet")));
    QCOMPARE(text("startButtonText"), QStringLiteral("Stop Earning"));
    QVERIFY(QmlTree::find(scene(), QStringLiteral("nodeAnimation"))->property("ticking").toBool());

    // The node registers, receives its id, and the dashboard shows it.
    QTRY_VERIFY_WITH_TIMEOUT(!GlobalService::instance().nodeId().isEmpty(), 30000);
    const QString nodeId = GlobalService::instance().nodeId();
    QCOMPARE(nodeId, BridgeMgr::dBridge().cfgs().id());
    QTRY_VERIFY(QmlTree::find(scene(), QStringLiteral("NodeDriverId"))->isVisible());
    QCOMPARE(text("nodeIdText"), QStringLiteral("ID: ") + nodeId);
    QCOMPARE(ServiceRegistry::find<MinerBridge>()->nodeId, nodeId);

    // Rewards arrive with the first poll for the new node id, and today's grows while online.
    MinerInfo *info = runMinerInfo();
    QTRY_VERIFY_WITH_TIMEOUT(info->totalIncome > 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(info->incomeIncr > 0, 30000);
    const double today = info->todayIncome;
    QTRY_VERIFY_WITH_TIMEOUT(info->todayIncome > today, 20000);
    // The dashboard's line shows it (when the earnings views are in place).
    if (QQuickItem *shown = QmlTree::find(scene(), QStringLiteral("todayIncomeValue"))) {
        const double before = numberIn(shown->property("text").toString());
        QVERIFY(before >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(numberIn(shown->property("text").toString()) > before, 20000);
    } else {
        qInfo("today's reward line is not on the dashboard yet; checked on the reward model");
    }

    // The local network offers a newer version and has banners: the banner dialog, and the
    // automatic update dialog that waits for it, may have opened over the page meanwhile; the
    // member closes them, one after the other, before pressing Stop.
    DialogHost *host = DialogHost::instance();
    while (const int id = host->topmost(DialogKind::Hosted))
        host->close(id);
    QmlTree::click(QmlTree::find(scene(), QStringLiteral("StartButton")));
    QTRY_COMPARE_WITH_TIMEOUT(text("statusText"), QStringLiteral("Node status:Pending connection"), 30000);
    QTRY_VERIFY(!QmlTree::find(scene(), QStringLiteral("CustomLoadingDialog")));
    QVERIFY(!QmlTree::find(scene(), QStringLiteral("ErrorSheet")));
    QCOMPARE(text("startButtonText"), QStringLiteral("Start Earning"));
    QVERIFY(!NodeState::instance().busy());
    QVERIFY(!BridgeMgr::dBridge().nodeState().running());
}

QTEST_MAIN(TestE2eHome)
#include "tst_e2e_home.moc"
