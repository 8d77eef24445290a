// The settings page headless: the four entries and their panes, the refresh of a pane's logic on
// selection (skipped while that logic does not exist), and the about pane's 11 version checks
// with its view turning to the update when one of them finds a newer version.
#include "core/ServiceRegistry.h"
#include "http/HTTPService.h"
#include "kit/DialogHost.h"
#include "pages/setting/PageSettingLogic.h"
#include "pages/setting/SettingAboutState.h"
#include "services/AppInfoManager.h"
#include "services/LangTranslations.h"
#include "services/LocaleController.h"
#include "services/StorageSettingsTimers.h"
#include "startup/AppWiring.h"
#include "store/PreferencesHelper.h"

#include "DevnetFixture.h"
#include "QmlTree.h"
#include "QuickViewFixture.h"
#include "RunTask.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

namespace {

// Records what the settings page asks of the storage pane.
struct StoragePaneCalls : StorageSettingsTimers {
    int folderSize = 0;
    void stop() override {}
    void upDataFolderSize() override { ++folderSize; }
    void stateFreeUpDiskResp() override {}
};

} // namespace

class TestSettingPage : public QObject {
    Q_OBJECT

    QuickViewFixture _view;
    DevnetFixture _devnet;

    std::unique_ptr<QQuickItem> page() {
        auto item = std::unique_ptr<QQuickItem>(
            _view.create("import Halvo.Setting\nItem { width: 960; height: 720\n"
                         "  PageSettingPage { objectName: 'settings'; anchors.fill: parent }\n"
                         "  KitOverlay { anchors.fill: parent } }",
                         QStringLiteral("setting_test_view.qml")));
        if (!item)
            qWarning() << _view.errors;
        return item;
    }
    static QString paneName(QQuickItem *root) {
        QQuickItem *pane = QmlTree::find(root, QStringLiteral("settingPane"));
        const auto children = pane != nullptr ? pane->childItems() : QList<QQuickItem *>{};
        return children.isEmpty() ? QString() : children.first()->objectName();
    }

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void entriesShowTheirPanes();
    void selectionRefreshesARegisteredPane();
    void aboutChecksElevenTimes();
};

void TestSettingPage::initTestCase() {
    LangTranslations::instance();
    PreferencesHelper::init();
    AppWiring::install();
    const QString why = _devnet.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    HTTPService::setApiUrl(_devnet.rest());
    QVERIFY(_view.open(QSize(960, 720)));
    LocaleController::instance()->attachEngine(_view.engine());
}

void TestSettingPage::cleanup() {
    DialogHost::instance()->closeAll();
    ServiceRegistry::use<StorageSettingsTimers>(nullptr);
    AppInfoManager::instance().reset();
    _devnet.control(QStringLiteral("/control/reset"), {});
}

void TestSettingPage::cleanupTestCase() {
    _view.close();
    _devnet.stop();
}

void TestSettingPage::entriesShowTheirPanes() {
    auto root = page();
    QVERIFY(root);
    // The page opens on storage, and keeps its selection when it is built again.
    QCOMPARE(paneName(root.get()), QStringLiteral("storagePane"));
    const QStringList menu = QmlTree::texts(QmlTree::find(root.get(), QStringLiteral("settingMenu")));
    for (const char *title :
         {"Settings", "Storage Settings", "Network Settings", "Help & BUG Feedback", "About Halvo"})
        QVERIFY2(menu.contains(QString::fromUtf8(title)), qPrintable(menu.join(" | ")));

    const QStringList panes{"storagePane", "networkPane", "feedbackPane", "SettingAbout"};
    for (int i : {1, 2, 3, 0, 2}) {
        QmlTree::click(QmlTree::find(root.get(), QStringLiteral("settingEntry%1").arg(i)));
        QTRY_COMPARE(paneName(root.get()), panes[i]);
    }
    // The feedback pane opens on its menu.
    QVERIFY(QmlTree::find(root.get(), QStringLiteral("feedbackMenu1")) != nullptr);

    root.reset();
    root = page();
    QCOMPARE(paneName(root.get()), QStringLiteral("feedbackPane"));
    QmlTree::click(QmlTree::find(root.get(), QStringLiteral("settingEntry0")));
}

void TestSettingPage::selectionRefreshesARegisteredPane() {
    auto root = page();
    QVERIFY(root);
    auto *logic = ServiceRegistry::find<PageSettingLogic>();
    QVERIFY(logic != nullptr);
    // No storage logic yet: selecting its entry shows the pane and refreshes nothing.
    QVERIFY(!PageSettingLogic::refreshPane(0));
    logic->select(0);

    StoragePaneCalls storage;
    ServiceRegistry::use<StorageSettingsTimers>(&storage);
    QmlTree::click(QmlTree::find(root.get(), QStringLiteral("settingEntry0")));
    QCOMPARE(storage.folderSize, 1);
    // Other entries leave the storage pane alone.
    QmlTree::click(QmlTree::find(root.get(), QStringLiteral("settingEntry3")));
    QCOMPARE(storage.folderSize, 1);
    logic->select(0);
}

void TestSettingPage::aboutChecksElevenTimes() {
    AppInfoManager &manager = AppInfoManager::instance();
    manager.setCurrentVersion(QStringLiteral("1.3.0"));
    auto root = page();
    QVERIFY(root);
    ServiceRegistry::find<PageSettingLogic>()->select(3);
    QTRY_COMPARE(paneName(root.get()), QStringLiteral("SettingAbout"));
    auto *about = QmlTree::find(root.get(), QStringLiteral("SettingAbout"))
                      ->findChild<SettingAboutState *>(QStringLiteral("aboutState"));
    QVERIFY(about != nullptr);
    int answers = 0;
    connect(about, &SettingAboutState::checked, this, [&answers] { ++answers; });

    // The first check: running the newest version, the grey button.
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 10000);
    QVERIFY(!about->hasNewVersion());
    QCOMPARE(QmlTree::text(root.get(), QStringLiteral("runningVersion")), QStringLiteral("V1.3.0"));
    QStringList texts = QmlTree::texts(QmlTree::find(root.get(), QStringLiteral("UpdateAppWidget")));
    QVERIFY2(texts.contains(QStringLiteral("It is already the latest version")),
             qPrintable(texts.join(" | ")));
    QVERIFY(!QmlTree::shown(QmlTree::find(root.get(), QStringLiteral("closeIcon"))));
    // The view in its page form: 720 high, centred on the pane.
    QQuickItem *view = QmlTree::find(root.get(), QStringLiteral("UpdateAppWidget"));
    QQuickItem *pane = QmlTree::find(root.get(), QStringLiteral("SettingAbout"));
    QCOMPARE(view->height(), 720.0);
    const QPointF centre = view->mapToItem(pane, QPointF(view->width() / 2, view->height() / 2));
    QVERIFY(qAbs(centre.x() - pane->width() / 2) <= 1 && qAbs(centre.y() - pane->height() / 2) <= 1);

    // A newer version appears: one of the later checks turns the view to the update.
    QCOMPARE(_devnet.control(QStringLiteral("/control/release"), {{"version", "1.4.0"}})["code"].toInt(), 0);
    about->setInterval(40);
    QTRY_VERIFY_WITH_TIMEOUT(about->hasNewVersion(), 10000);
    texts = QmlTree::texts(QmlTree::find(root.get(), QStringLiteral("UpdateAppWidget")));
    QVERIFY2(texts.contains(QStringLiteral("Update to the latest version V1.4.0")),
             qPrintable(texts.join(" | ")));
    QVERIFY(QmlTree::shown(QmlTree::find(root.get(), QStringLiteral("downloadPageLink"))));

    // Eleven checks in all, then the timer ends.
    QTRY_VERIFY_WITH_TIMEOUT(!about->isTicking(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(answers, 11, 10000);
    QTest::qWait(200);
    QCOMPARE(answers, 11);
    QCOMPARE(about->checkCount(), SettingAboutState::laterChecks + 1);
    ServiceRegistry::find<PageSettingLogic>()->select(0);
}

QTEST_MAIN(TestSettingPage)
#include "tst_setting_page.moc"
