// The fourth-testnet page against the local network: both verdicts in both languages (the
// record of the interface language, the guide of that language), the stored location, the
// verdict shown at once on return, "Check" before the verdict, a failed location lookup and a
// damaged location file, and a failed activity check that "Check" can ask again.
#include "http/ClientAddresses.h"
#include "http/FileStorageHelper.h"
#include "kit/UrlLauncher.h"
#include "pages/testnet/StateT4Page.h"
#include "services/GlobalService.h"
#include "services/LangTranslations.h"
#include "services/LocaleController.h"
#include "startup/AppWiring.h"
#include "store/PreferencesHelper.h"

#include "DevnetFixture.h"
#include "ManualSleeps.h"
#include "QmlTree.h"
#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "startup/QmlPlugins.h"

// Tests the T4Page QML component against a local devnet fixture whose public IP, testnet allow
// list and request faults the tests set. initTestCase starts the devnet, replaces timed waits with
// ManualSleeps gates, records launched URLs in a list instead of opening them, and shows one
// shared view. init clears faults, the carried verdict, the recorded URLs and the stored location
// file, and switches to English before each row. Each test opens a fresh page with open(), finds
// its StateT4Page, and drives it through QmlTree clicks and by ending sleep gates by index.
class TestT4Page : public QObject {
    Q_OBJECT

    DevnetFixture devnet;
    // Owned raw and deleted in cleanupTestCase; each opened page is parented into its content
    // item.
    QQuickView *view = nullptr;
    // Tests end its last gate to move past the check's wait without real time passing.
    std::unique_ptr<ManualSleeps> sleeps;
    // Filled by the opener installed in initTestCase and emptied in init, so each row compares
    // only its own launches.
    QList<QUrl> opened;
    // Reported by the devnet as the public address and put on or off the allow list by allow().
    const QString ip = QStringLiteral("203.0.113.77");

    using Page = std::unique_ptr<QQuickItem>;
    // Component errors are only logged. A failed create yields an empty Page, which callers test
    // with QVERIFY. Dropping the Page deletes the item, which the return test relies on to close
    // its first page.
    Page open() {
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport Halvo.Testnet\nT4Page { width: 940; height: 720 }",
                          QUrl(QStringLiteral("qrc:/t4_test_view.qml")));
        if (component.isError())
            qWarning() << component.errors();
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (item != nullptr)
            item->setParentItem(view->contentItem());
        return Page(item);
    }
    // Looked up by object name. The result is null if absent, and callers use it without checking.
    static StateT4Page *stateOf(const Page &page) {
        return page->findChild<StateT4Page *>(QStringLiteral("stateT4Page"));
    }
    static QString locationFile() {
        return QDir(FileStorageHelper::documentsDir()).filePath("locationInfo.txt");
    }
    // Eligible sends a list holding only ip; otherwise it sends an empty list.
    void allow(bool eligible) {
        devnet.control(QStringLiteral("/control/testnet"),
                       {{"allow", eligible ? QJsonArray{ip} : QJsonArray{}}});
    }
    // runTask waits for the locale change to finish, so a page opened afterwards already has the
    // new language.
    void setLanguage(bool chinese) {
        runTask(LocaleController::instance()->changeLocale(
            chinese ? QStringLiteral("zh") : QStringLiteral("en"),
            chinese ? QStringLiteral("CN") : QStringLiteral("US")));
    }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void verdicts_data();
    void verdicts();
    void verdictShownAtOnceOnReturn();
    void checkBeforeTheVerdictDoesNothing();
    void storedRecord_data();
    void storedRecord();
    void failedActivityCheckAsksAgain_data();
    void failedActivityCheckAsksAgain();
};

// Translations, preferences and wiring are set up before the devnet starts. The opener and the
// exposed view are ready before any page opens.
void TestT4Page::initTestCase() {
    LangTranslations::instance();
    PreferencesHelper::init();
    AppWiring::install();
    // An empty string means the devnet started; otherwise it holds the reason shown in the
    // failure.
    const QString why = devnet.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(devnet.setPublicIp(ip));
    sleeps = std::make_unique<ManualSleeps>();
    UrlLauncher::setOpener([this](const QUrl &url) {
        opened << url;
        return true;
    });
    view = new QQuickView;
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    LocaleController::instance()->attachEngine(view->engine());
    view->resize(940, 720);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void TestT4Page::init() {
    devnet.clearFaults();
    // The verdict is carried from page to page, so a nonzero value left by another row would be
    // shown at once on open.
    GlobalService::instance().t4Result = 0;
    opened.clear();
    QFile::remove(locationFile());
    setLanguage(false);
}

// Tears down in roughly the reverse order of initTestCase.
void TestT4Page::cleanupTestCase() {
    delete view;
    UrlLauncher::setOpener({});
    sleeps.reset();
    devnet.stop();
}

// Crosses eligibility with interface language: four rows.
void TestT4Page::verdicts_data() {
    QTest::addColumn<bool>("eligible");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("eligible, English") << true << false;
    QTest::newRow("eligible, Chinese") << true << true;
    QTest::newRow("not eligible, English") << false << false;
    QTest::newRow("not eligible, Chinese") << false << true;
}

void TestT4Page::verdicts() {
    QFETCH(bool, eligible);
    QFETCH(bool, chinese);
    allow(eligible);
    setLanguage(chinese);
    Page page = open();
    QVERIFY(page);
    StateT4Page *state = stateOf(page);
    // The page starts on Intro before any check.
    QCOMPARE(state->shownView(), int(StateT4Page::Intro));
    QTRY_VERIFY(state->dataReady());
    QVERIFY(!state->waiting());
    QVERIFY(!QmlTree::find(page.get(), "t4Spinner")->isVisible());

    // Both languages were stored; the page reads the interface language's record.
    const QJsonObject stored = QJsonDocument::fromJson([] {
                                   QFile f(locationFile());
                                   return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                               }())
                                   .object();
    QVERIFY(stored.value("cn").isObject() && stored.value("en").isObject());
    const QJsonObject record = stored.value(chinese ? "cn" : "en").toObject();
    // The two countries differ, so a match shows that the page took the record of the interface
    // language.
    QVERIFY(record.value("country").toString() !=
            stored.value(chinese ? "en" : "cn").toObject().value("country").toString());

    // Counting first proves that one click adds exactly one wait.
    const int before = sleeps->pending();
    QmlTree::click(QmlTree::find(page.get(), "t4Check"));
    QTRY_COMPARE(state->shownView(), int(StateT4Page::Checking));
    QVERIFY(QmlTree::find(page.get(), "t4Checking"));
    QTRY_COMPARE(sleeps->pending(), before + 1);
    QCOMPARE(sleeps->gates.last()->ms, StateT4Page::checkMs);
    // Ending the newest gate lets the check finish, so the verdict view follows.
    sleeps->end(sleeps->count() - 1);
    const int verdict = eligible ? StateT4Page::Eligible : StateT4Page::NotEligible;
    QTRY_COMPARE(state->shownView(), verdict);
    QCOMPARE(GlobalService::instance().t4Result, verdict);
    QTRY_VERIFY(QmlTree::find(page.get(), eligible ? "t4Eligible" : "t4NotEligible"));
    // Joined with '-' in this order, e.g. Asia-Singapore-Central-Singapore.
    const QString location =
        QStringList{record.value("continent").toString(), record.value("country").toString(),
                    record.value("province").toString(), record.value("city").toString()}
            .join('-');
    QVERIFY(QmlTree::text(page.get(), "t4Ip").endsWith(ip));
    QVERIFY(QmlTree::text(page.get(), "t4Location").endsWith(location));

    const ClientAddresses &addresses = ClientAddresses::current();
    // Eligible clicks start-now. Not eligible clicks regions and then waitlist, so the expected
    // order is the guide, then the waitlist.
    QmlTree::click(QmlTree::find(page.get(), eligible ? "t4StartNow" : "t4Regions"));
    if (!eligible)
        QmlTree::click(QmlTree::find(page.get(), "t4Waitlist"));
    QList<QUrl> expected{QUrl(addresses.testnetGuideURL(chinese))};
    if (!eligible)
        expected << QUrl(addresses.waitlistURL);
    QCOMPARE(opened, expected);
}

void TestT4Page::verdictShownAtOnceOnReturn() {
    allow(true);
    {
        // The first page is deleted at the end of this block, before the second opens.
        Page first = open();
        QTRY_VERIFY(stateOf(first)->dataReady());
        stateOf(first)->check();
        // Waits for a gate that is still open, so the one ended is this check's wait.
        QTRY_VERIFY(!sleeps->gates.isEmpty() && !sleeps->gates.last()->done);
        sleeps->end(sleeps->count() - 1);
        QTRY_COMPARE(stateOf(first)->shownView(), int(StateT4Page::Eligible));
    }
    // The region closes meanwhile: the run keeps the first verdict, shown without a check.
    allow(false);
    Page again = open();
    // Plain QCOMPARE rather than QTRY: the carried verdict must show on creation, although the
    // allow list now refuses.
    QCOMPARE(stateOf(again)->shownView(), int(StateT4Page::Eligible));
    QVERIFY(QmlTree::find(again.get(), "t4Eligible"));
}

void TestT4Page::checkBeforeTheVerdictDoesNothing() {
    // The activity check hangs for 3000 ms, so the page is still waiting when Check is clicked.
    QVERIFY(
        devnet.fault({{"path", "/testnet/network/check_activity"}, {"kind", "hang"}, {"delay_ms", 3000}}));
    Page page = open();
    StateT4Page *state = stateOf(page);
    QVERIFY(state->waiting());
    QVERIFY(QmlTree::find(page.get(), "t4Spinner")->isVisible());
    const int before = sleeps->pending();
    QmlTree::click(QmlTree::find(page.get(), "t4Check"));
    QCOMPARE(state->shownView(), int(StateT4Page::Intro));
    // No sleep was added, so the click started no check.
    QCOMPARE(sleeps->pending(), before);
}

void TestT4Page::storedRecord_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expectedIp");
    QTest::addColumn<QString>("expectedLocation");
    // Rows cover a full record, a record without location keys, truncated JSON, a top-level array,
    // and no file. The IP is expected only where an en record holds one.
    QTest::newRow("earlier record")
        << QByteArray(
               R"({"cn":{"ip":"198.51.100.9","continent":"亚洲","country":"新加坡","province":"中区","city":"新加坡"},)"
               R"("en":{"ip":"198.51.100.9","continent":"Asia","country":"Singapore","province":"Central","city":"Singapore"}})")
        << "198.51.100.9"
        << "Asia-Singapore-Central-Singapore";
    // Four empty parts joined by '-' give three dashes.
    QTest::newRow("record without keys") << QByteArray(R"({"en":{"ip":"198.51.100.9"}})") << "198.51.100.9"
                                         << "---";
    QTest::newRow("damaged file") << QByteArray("{\"en\":{") << ""
                                  << "---";
    QTest::newRow("not an object") << QByteArray("[1,2]") << ""
                                   << "---";
    QTest::newRow("no file") << QByteArray() << ""
                             << "---";
}

void TestT4Page::storedRecord() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expectedIp);
    QFETCH(QString, expectedLocation);
    // Empty bytes mean the no-file row: nothing is written, and init already removed the file.
    if (!file.isEmpty()) {
        QDir().mkpath(FileStorageHelper::documentsDir());
        QFile f(locationFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    // The lookup fails: nothing is stored, the earlier record stays.
    QVERIFY(devnet.fault({{"path", "/location/*"}, {"status", 500}}));
    allow(false);
    // A preset verdict lets the page show NotEligible without a check.
    GlobalService::instance().t4Result = StateT4Page::NotEligible;
    Page page = open();
    QTRY_VERIFY(stateOf(page)->dataReady());
    QTRY_COMPARE(stateOf(page)->ip(), expectedIp);
    QCOMPARE(stateOf(page)->location(), expectedLocation);
    QVERIFY(QmlTree::find(page.get(), "t4NotEligible"));
    QFile f(locationFile());
    // The comma expression opens the file, then reads it. An absent file compares as empty bytes,
    // which matches the no-file row.
    QCOMPARE(f.exists() ? (f.open(QIODevice::ReadOnly), f.readAll()) : QByteArray(), file);
}

void TestT4Page::failedActivityCheckAsksAgain_data() {
    QTest::addColumn<QJsonObject>("fault");
    // Faults: status 500, dropped connection, truncated JSON, a code-0 reply lacking open, and
    // open given as a string.
    QTest::newRow("500") << QJsonObject{{"status", 500}};
    QTest::newRow("dropped") << QJsonObject{{"kind", "drop"}};
    QTest::newRow("malformed") << QJsonObject{{"body", "{\"code\":"}, {"content_type", "application/json"}};
    QTest::newRow("without open") << QJsonObject{{"body", R"({"code":0,"data":{"ip":"203.0.113.77"}})"},
                                                 {"content_type", "application/json"}};
    QTest::newRow("open not a boolean")
        << QJsonObject{{"body", R"({"code":0,"data":{"open":"yes"}})"}, {"content_type", "application/json"}};
}

void TestT4Page::failedActivityCheckAsksAgain() {
    QFETCH(QJsonObject, fault);
    // Each row's fault is aimed at the activity check.
    fault.insert("path", "/testnet/network/check_activity");
    QVERIFY(devnet.fault(fault));
    allow(true);
    Page page = open();
    StateT4Page *state = stateOf(page);
    // The spinner stops and one line says the check could not be made.
    QTRY_VERIFY(state->checkFailed());
    QVERIFY(!state->waiting());
    // A failed check leaves no data, so Check cannot go straight to a verdict.
    QVERIFY(!state->dataReady());
    QVERIFY(!QmlTree::find(page.get(), "t4Spinner")->isVisible());
    QVERIFY(QmlTree::find(page.get(), "t4CheckFailed")->isVisible());
    QCOMPARE(state->shownView(), int(StateT4Page::Intro));

    // The service answers again: "Check" asks it, then checks.
    devnet.clearFaults();
    QmlTree::click(QmlTree::find(page.get(), "t4Check"));
    QTRY_COMPARE(state->shownView(), int(StateT4Page::Checking));
    // Starting the check clears the earlier failure line.
    QVERIFY(!state->checkFailed());
    QTRY_VERIFY(!sleeps->gates.isEmpty() && !sleeps->gates.last()->done);
    sleeps->end(sleeps->count() - 1);
    QTRY_COMPARE(state->shownView(), int(StateT4Page::Eligible));
}

// Generates main to run every private slot of TestT4Page.
QTEST_MAIN(TestT4Page)
#include "tst_t4_page.moc"
