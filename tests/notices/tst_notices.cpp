// The network's messages to its members: when the banner dialog is fetched and shown, the bell's
// rules with the lists stored per language, how records with missing or wrongly typed keys are
// read, the expiry of history entries, and the click reports with the links that are refused.
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "http/FileStorageHelper.h"
#include "http/HTTPService.h"
#include "kit/DialogHost.h"
#include "kit/UrlLauncher.h"
#include "pages/home/notices/AdDialogHelper.h"
#include "pages/home/notices/AdsController.h"
#include "pages/home/notices/DialogNoticeHelper.h"
#include "pages/home/notices/NoticeListState.h"
#include "pages/home/notices/NoticePictures.h"
#include "services/GlobalService.h"
#include "services/LocaleController.h"
#include "store/PreferencesHelper.h"

#include "DevnetFixture.h"
#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject banner(int id, const char *lang, const QString &base) {
    return {{"id", id},
            {"desc", base + "/web/img/banner-1.png"},
            {"redirect_url", base + "/web/"},
            {"lang", lang}};
}

QJsonObject textNotice(int id, const QString &text) {
    return {{"id", id}, {"desc", text}, {"redirect_url", "https://example.org/n"}, {"is_text", true}};
}

QString docPath(const QString &name) {
    return QDir(FileStorageHelper::documentsDir()).filePath(name);
}

QString readDoc(const QString &name) {
    QFile file(docPath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<absent>");
}

void writeDoc(const QString &name, const QByteArray &text) {
    QDir().mkpath(FileStorageHelper::documentsDir());
    QFile file(docPath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class TestNotices : public QObject {
    Q_OBJECT

    DevnetFixture _devnet;
    QTemporaryDir _prefsDir;
    int _locale = 0; // 1: the interface is in Chinese
    QStringList _opened;

    AdsController *ads() { return AdsController::instance(); }

    void setAds(const QJsonObject &lists) {
        QJsonObject body = lists;
        body["reset"] = true;
        QCOMPARE(_devnet.control(QStringLiteral("/control/ads"), body)["code"].toInt(), 0);
    }

    // A fresh run: the helper's statics, the controller, the dialogs; stored state kept.
    void newRun() {
        AdDialogHelper::reset();
        DialogNoticeHelper::closeDialog();
        DialogHost::instance()->closeAll();
        ads()->reset();
    }

    // Nothing stored: a first start on this computer.
    void firstStart() {
        newRun();
        PreferencesHelper::close();
        QFile::remove(_prefsDir.filePath(QStringLiteral("prefs.json")));
        PreferencesHelper::init(_prefsDir.filePath(QStringLiteral("prefs.json")));
        for (const QString &name :
             {AdsController::seenKey, AdsController::listKey("cn"), AdsController::listKey("en")})
            QFile::remove(docPath(name));
    }

    bool bannerDialogShown() const {
        const int id = DialogHost::instance()->topmost(DialogKind::Hosted);
        return id != 0 &&
               DialogHost::instance()->props(id).value("source").toString() == AdDialogHelper::source;
    }

    // One banner check at a count where it fetches.
    void fetchBanners() {
        while (AdDialogHelper::callCount() != 0 && AdDialogHelper::callCount() != 2)
            runTask(AdDialogHelper::initAdsDialog());
        runTask(AdDialogHelper::initAdsDialog());
    }

    // The clicks the devnet counted for the id.
    int clickCount(int id) {
        return _devnet.state().value("clicks").toObject().value(QString::number(id)).toInt();
    }

private slots:
    void initTestCase() {
        QVERIFY2(_devnet.start().isEmpty(), "devnet did not start");
        HTTPService::setApiUrl(_devnet.rest());
        HTTPService::setLocaleProvider([this] { return _locale; });
        UrlLauncher::setOpener([this](const QUrl &url) {
            _opened << url.toString();
            return true;
        });
    }

    void init() {
        _locale = 0;
        HTTPService::setLocaleProvider([this] { return _locale; });
        NodeState::instance().setActivity(NodeState::Idle);
        _opened.clear();
        setAds({});
        firstStart();
    }

    void cleanupTestCase() {
        newRun();
        UrlLauncher::setOpener({});
        HTTPService::setLocaleProvider(nullptr);
        PreferencesHelper::close();
        _devnet.stop();
    }

    // From a count of 0 the checks fetch at the 1st, 3rd, 4th, 6th, 7th and 9th call.
    void callPattern() {
        DialogHost::instance()->closeAll();
        QString pattern;
        for (int call = 1; call <= 9; ++call) {
            ads()->upDataBanners({});
            runTask(AdDialogHelper::initAdsDialog());
            if (AdDialogHelper::dialogId() != 0)
                runTask(AdDialogHelper::closeAdsDialog(false));
            pattern += ads()->banners().isEmpty() ? QLatin1Char('-') : QLatin1Char('F');
        }
        QCOMPARE(pattern, QStringLiteral("F-FF-FF-F"));
    }

    // A start or stop of the node under way, or an open dialog: no fetch on that tick.
    void noFetchWhileBusy() {
        NodeState::instance().setActivity(NodeState::Starting);
        runTask(AdDialogHelper::initAdsDialog());
        QVERIFY(ads()->banners().isEmpty());
        QVERIFY(!bannerDialogShown());
        QCOMPARE(AdDialogHelper::callCount(), 1);

        NodeState::instance().setActivity(NodeState::Idle);
        runTask(AdDialogHelper::initAdsDialog()); // 2: no fetch by the count
        runTask(AdDialogHelper::initAdsDialog()); // 3: fetches, first run: the dialog
        QVERIFY(bannerDialogShown());
        QVERIFY(ads()->loadingBanner());
        QVERIFY(!NodeState::instance().busy());
        ads()->upDataBanners({});
        runTask(AdDialogHelper::initAdsDialog()); // 1 again, but the dialog is open
        QVERIFY(ads()->banners().isEmpty());
    }

    // First run, "Not displayed", the same banners at the next start, changed banners.
    void bannerDialogAcrossRuns() {
        fetchBanners();
        QVERIFY2(bannerDialogShown(), "first run, banners available");
        QCOMPARE(ads()->banners().size(), 3);
        // Closing with the box ticked stores the choice and frees the helper.
        runTask(AdDialogHelper::closeAdsDialog(true));
        QVERIFY(!bannerDialogShown());
        QVERIFY(!ads()->loadingBanner());
        QCOMPARE(PreferencesHelper::getBool(AdDialogHelper::userConfirmedKey), std::optional<bool>(true));

        newRun();
        fetchBanners();
        QVERIFY2(!bannerDialogShown(), "same banners, Not displayed ticked");
        QVERIFY(!AdDialogHelper::isFirstShow());

        // Later in the same run the back end changes its banners: shown, whatever was ticked.
        setAds({{"banners", QJsonArray{banner(41, "en", _devnet.base())}}});
        fetchBanners();
        QVERIFY2(bannerDialogShown(), "changed banners");
        // The dialog opens with the stored choice in its box.
        QCOMPARE(DialogHost::instance()->props(AdDialogHelper::dialogId()).value("dontShow").toBool(), true);
        runTask(AdDialogHelper::closeAdsDialog(false));

        newRun();
        fetchBanners();
        QVERIFY2(bannerDialogShown(), "same banners, box left unticked");
    }

    // A change is shown only when the stored list held a banner of the interface language.
    void changedBannersByLanguage_data() {
        QTest::addColumn<int>("locale");
        QTest::addColumn<bool>("shown");
        QTest::newRow("stored en banner, English") << 0 << true;
        QTest::newRow("stored en banner, Chinese") << 1 << false;
    }
    void changedBannersByLanguage() {
        QFETCH(int, locale);
        QFETCH(bool, shown);
        setAds({{"banners", QJsonArray{banner(41, "en", _devnet.base())}}});
        fetchBanners(); // first chance of the run taken
        runTask(AdDialogHelper::closeAdsDialog(false));
        _locale = locale;
        setAds({{"banners", QJsonArray{banner(42, "cn", _devnet.base())}}});
        fetchBanners();
        QCOMPARE(bannerDialogShown(), shown);
    }

    // Replies that give no banners, and stored lists that cannot be read.
    void bannerFaults_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("null reply") << QStringLiteral("{\"code\":0,\"data\":null}") << QByteArray() << false;
        QTest::newRow("list missing") << QStringLiteral("{\"code\":0,\"data\":{}}") << QByteArray() << false;
        QTest::newRow("list not a list")
            << QStringLiteral("{\"code\":0,\"data\":{\"list\":\"x\"}}") << QByteArray() << false;
        QTest::newRow("stored damaged") << QString() << QByteArray("[{\"id\":") << true;
        QTest::newRow("stored not a list") << QString() << QByteArray("{\"a\":1}") << true;
        QTest::newRow("stored empty") << QString() << QByteArray("") << true;
    }
    void bannerFaults() {
        QFETCH(QString, body);
        QFETCH(QByteArray, stored);
        QFETCH(bool, shown);
        if (!body.isEmpty())
            QVERIFY(_devnet.fault({{"path", "/rest/api/v1/user/ads/banners"},
                                   {"count", 1},
                                   {"body", body},
                                   {"content_type", "application/json"}}));
        else
            runTask(PreferencesHelper::setString(AdDialogHelper::localDataKey, QString::fromUtf8(stored)));
        fetchBanners();
        QCOMPARE(bannerDialogShown(), shown);
        QCOMPARE(AdDialogHelper::isFirstShow(), !shown);
        if (!shown) { // nothing stored, nothing held: the next fetch is a first run's
            QVERIFY(!PreferencesHelper::getString(AdDialogHelper::localDataKey).has_value());
            fetchBanners();
            QVERIFY(bannerDialogShown());
        }
        _devnet.clearFaults();
    }

    // The bell over a run of fetches: lit on a change, lit until the list is opened, off for
    // an empty list and after a failed fetch.
    void bell() {
        const QJsonArray one{textNotice(51, "one")};
        setAds({{"notices_en", one}, {"notices_cn", one}});
        runTask(ads()->getNotice());
        QVERIFY2(ads()->hasNewNotice(), "first list: a change");
        QVERIFY(ads()->showMarquee());
        QCOMPARE(readDoc(AdsController::seenKey), QStringLiteral("false"));
        runTask(ads()->getNotice());
        QVERIFY2(ads()->hasNewNotice(), "unchanged, not seen: stays lit");

        ads()->openNoticeList();
        QVERIFY(DialogNoticeHelper::isOpen());
        QTRY_VERIFY(!ads()->hasNewNotice());
        QCOMPARE(readDoc(AdsController::seenKey), QStringLiteral("true"));
        DialogNoticeHelper::closeDialog();
        runTask(ads()->getNotice());
        QVERIFY2(!ads()->hasNewNotice(), "unchanged and seen");

        setAds({{"notices_en", QJsonArray{textNotice(52, "two")}}});
        runTask(ads()->getNotice());
        QVERIFY2(ads()->hasNewNotice(), "changed after being seen");

        setAds({{"notices_en", QJsonArray()}});
        runTask(ads()->getNotice());
        QVERIFY2(!ads()->hasNewNotice(), "empty list");
        QVERIFY(ads()->notices().isEmpty());

        setAds({{"notices_en", one}});
        runTask(ads()->getNotice());
        QVERIFY(ads()->hasNewNotice());
        QVERIFY(_devnet.fault({{"path", "/rest/api/v1/user/ads/notices"}, {"count", 1}, {"status", 500}}));
        runTask(ads()->getNotice());
        QVERIFY2(!ads()->hasNewNotice(), "failed fetch");
        QCOMPARE(ads()->notices().size(), 1); // the last list stays
    }

    // Each language keeps its own list: a switch compares against the list of that language.
    void bellPerLanguage() {
        const QJsonArray en{textNotice(51, "english")};
        const QJsonArray cn{textNotice(61, QStringLiteral("中文 ✨ עברית"))};
        setAds({{"notices_en", en}, {"notices_cn", cn}});
        runTask(ads()->getNotice());
        runTask(ads()->upDataHasSee());
        _locale = 1;
        runTask(ads()->getNotice());
        QVERIFY2(ads()->hasNewNotice(), "Chinese list never stored");
        runTask(ads()->upDataHasSee());
        _locale = 0;
        runTask(ads()->getNotice());
        QVERIFY2(!ads()->hasNewNotice(), "English list unchanged and seen");
        QCOMPARE(QJsonDocument::fromJson(readDoc(AdsController::listKey("en")).toUtf8()).array(), en);
        QCOMPARE(QJsonDocument::fromJson(readDoc(AdsController::listKey("cn")).toUtf8()).array(), cn);
    }

    // The strip follows a switch of the interface language at once, not at the next fetch.
    void noticesFollowTheLanguage() {
        setAds({{"notices_en", QJsonArray{textNotice(71, "Maintenance tonight")}},
                {"notices_cn", QJsonArray{textNotice(71, QStringLiteral("今晚维护"))}}});
        LocaleController *locale = LocaleController::instance();
        locale->setLanguage(QStringLiteral("en"), QStringLiteral("US"));
        HTTPService::setLocaleProvider([locale] { return locale->locale(); });
        const auto shown = [this] {
            return ads()->notices().isEmpty() ? QString()
                                              : ads()->notices().first().toMap().value("desc").toString();
        };
        runTask(ads()->getNotice());
        QCOMPARE(shown(), QStringLiteral("Maintenance tonight"));
        locale->setLanguage(QStringLiteral("zh"), QStringLiteral("CN"));
        QTRY_COMPARE(shown(), QStringLiteral("今晚维护"));
        locale->setLanguage(QStringLiteral("en"), QStringLiteral("US"));
        QTRY_COMPARE(shown(), QStringLiteral("Maintenance tonight"));
    }

    // Damaged stored state counts as nothing stored, and is replaced.
    void bellStoredState_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("flag");
        QTest::newRow("list damaged") << QByteArray("[{") << QByteArray("true");
        QTest::newRow("list not a list") << QByteArray("\"x\"") << QByteArray("true");
        QTest::newRow("list empty file") << QByteArray("") << QByteArray("TRUE");
        QTest::newRow("flag damaged") << QByteArray("[]") << QByteArray("\x01yes");
    }
    void bellStoredState() {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, flag);
        writeDoc(AdsController::listKey("en"), list);
        writeDoc(AdsController::seenKey, flag);
        runTask(ads()->getNotice());
        QVERIFY(ads()->hasNewNotice());
        QCOMPARE(QJsonDocument::fromJson(readDoc(AdsController::listKey("en")).toUtf8()).array().size(), 2);
        QCOMPARE(readDoc(AdsController::seenKey), QStringLiteral("false"));
    }

    // How records read: text or picture, ids, links.
    void records_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("isText");
        QTest::addColumn<QString>("link");
        QTest::newRow("picture")
            << QByteArray("{\"id\":7,\"desc\":\"u\",\"redirect_url\":\"https://a/\",\"is_text\":false}")
            << qint64(7) << false << QStringLiteral("https://a/");
        QTest::newRow("is_text missing")
            << QByteArray("{\"id\":7,\"desc\":\"t\"}") << qint64(7) << true << QString();
        QTest::newRow("is_text \"false\"")
            << QByteArray("{\"id\":7,\"is_text\":\"false\"}") << qint64(7) << true << QString();
        QTest::newRow("is_text 0") << QByteArray("{\"id\":7,\"is_text\":0}") << qint64(7) << true
                                   << QString();
        QTest::newRow("is_text null")
            << QByteArray("{\"id\":7,\"is_text\":null}") << qint64(7) << true << QString();
        QTest::newRow("id missing") << QByteArray("{\"redirect_url\":\"https://a/\"}") << qint64(-1) << true
                                    << QStringLiteral("https://a/");
        QTest::newRow("id negative") << QByteArray("{\"id\":-5}") << qint64(-1) << true << QString();
        QTest::newRow("id text") << QByteArray("{\"id\":\"7\"}") << qint64(-1) << true << QString();
        QTest::newRow("id fraction") << QByteArray("{\"id\":7.5}") << qint64(-1) << true << QString();
        QTest::newRow("link not a text")
            << QByteArray("{\"id\":1,\"redirect_url\":5}") << qint64(1) << true << QString();
    }
    void records() {
        QFETCH(QByteArray, record);
        QFETCH(qint64, id);
        QFETCH(bool, isText);
        QFETCH(QString, link);
        const QVariantMap clean = AdsController::cleanRecord(QJsonDocument::fromJson(record).object());
        QCOMPARE(clean.value("id").toLongLong(), id);
        QCOMPARE(clean.value("isText").toBool(), isText);
        QCOMPARE(clean.value("redirectUrl").toString(), link);
    }

    // Lists served with bad records: what is not an object is left out; a long text stays whole.
    void noticesServed() {
        const QString longText(10000, QLatin1Char('w'));
        setAds({{"notices_en", QJsonArray{QJsonValue(), 3, "x", textNotice(51, longText),
                                          QJsonObject{{"id", 52},
                                                      {"desc", _devnet.base() + "/web/img/notice-1.png"},
                                                      {"is_text", false}}}}});
        runTask(ads()->getNotice());
        QCOMPARE(ads()->notices().size(), 2);
        QCOMPARE(ads()->notices().at(0).toMap().value("desc").toString(), longText);
        QVERIFY(!ads()->notices().at(1).toMap().value("isText").toBool());
    }

    // A history entry has expired from 00:00 of its "invalid_to" day.
    void expiry_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("expired");
        QTest::newRow("day before, 23:59:59") << QStringLiteral("2026-11-30T23:59:59") << false;
        QTest::newRow("the day, 00:00") << QStringLiteral("2026-12-01T00:00:00") << true;
        QTest::newRow("the day, noon") << QStringLiteral("2026-12-01T12:00:00") << true;
        QTest::newRow("a month before") << QStringLiteral("2026-11-01T08:00:00") << false;
    }
    void expiry() {
        QFETCH(QString, now);
        QFETCH(bool, expired);
        const QJsonObject record{{"id", 31},
                                 {"name", "n"},
                                 {"created_at", "2026-11-20 10:00:00"},
                                 {"invalid_to", "2026-12-01 18:30:00"}};
        const QVariantMap row = NoticeListState::row(record, QDateTime::fromString(now, Qt::ISODate));
        QCOMPARE(row.value("expired").toBool(), expired);
        QCOMPARE(row.value("createdAt").toString(), QStringLiteral("2026-11-20"));
        QVERIFY(row.value("shown").toBool());
    }

    // The history as served, judged at an injected day; rows that cannot be read stay empty.
    void historyList() {
        const QJsonObject good{{"id", 31},
                               {"name", "valid"},
                               {"created_at", "2026-11-20 10:00:00"},
                               {"invalid_to", "2026-12-02 00:00:00"}};
        const QJsonObject old{{"id", 32},
                              {"name", "old"},
                              {"created_at", "2026-11-01 10:00:00"},
                              {"invalid_to", "2026-12-01 00:00:00"}};
        const QJsonObject noName{
            {"id", 33}, {"created_at", "2026-11-01 10:00:00"}, {"invalid_to", "2026-12-01 00:00:00"}};
        const QJsonObject badDate{
            {"id", 34}, {"name", "x"}, {"created_at", "yesterday"}, {"invalid_to", "2026-12-01 00:00:00"}};
        setAds({{"history", QJsonArray{good, old, noName, badDate}}});
        NoticeListState::setNow([] { return QDateTime(QDate(2026, 12, 1), QTime(0, 0)); });
        NoticeListState state;
        runTask(state.load());
        NoticeListState::setNow({});
        const QVariantList rows = state.list();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].toMap().value("expired").toBool(), false);
        QCOMPARE(rows[1].toMap().value("expired").toBool(), true);
        QCOMPARE(rows[2].toMap().value("shown").toBool(), false);
        QCOMPARE(rows[3].toMap().value("shown").toBool(), false);

        // Null keeps the list; "list" missing empties it.
        QVERIFY(_devnet.fault({{"path", "/rest/api/v1/user/ads/history"}, {"count", 1}, {"status", 500}}));
        runTask(state.load());
        QCOMPARE(state.list().size(), 4);
        setAds({{"history", QJsonValue()}});
        runTask(state.load());
        QVERIFY(state.list().isEmpty());
    }

    // A click opens http(s) links only and reports it once, never for id -1.
    void clicks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("reported");
        QTest::newRow("https with id") << QStringLiteral("https://example.org/a") << qint64(21) << true << 1;
        QTest::newRow("http, id -1") << QStringLiteral("http://example.org/a") << qint64(-1) << true << 0;
        QTest::newRow("empty link") << QString() << qint64(21) << false << 0;
        QTest::newRow("javascript:") << QStringLiteral("javascript:alert(1)") << qint64(21) << false << 0;
        QTest::newRow("file:") << QStringLiteral("file:///etc/passwd") << qint64(21) << false << 0;
        QTest::newRow("relative") << QStringLiteral("/web/docs") << qint64(21) << false << 0;
    }
    void clicks() {
        QFETCH(QString, link);
        QFETCH(qint64, id);
        QFETCH(bool, opened);
        QFETCH(int, reported);
        QCOMPARE(_devnet.control(QStringLiteral("/control/reset"), {})["code"].toInt(), 0);
        QCOMPARE(ads()->launch(link, id), opened);
        QCOMPARE(_opened.size(), opened ? 1 : 0);
        // The report is not waited for; it has arrived once the count reads 1.
        if (reported > 0)
            QTRY_COMPARE(clickCount(int(id)), reported);
        // An unreported click: give a stray report time to land, then check none did.
        QTest::qWait(200);
        QCOMPARE(clickCount(21), reported);
    }

    // Remote pictures: kept for the run, refused when missing, too large or not a picture.
    void pictures_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("picture") << QJsonObject() << true;
        QTest::newRow("404") << QJsonObject{{"status", 404}, {"body", "gone"}} << false;
        QTest::newRow("text served as png")
            << QJsonObject{{"body", "not a picture"}, {"content_type", "image/png"}} << false;
        QTest::newRow("50 MB") << QJsonObject{{"kind", "huge"},
                                              {"size", 50 * 1024 * 1024},
                                              {"content_type", "image/png"}}
                               << false;
    }
    void pictures() {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, loaded);
        NoticePictures::instance()->clear();
        const QString url = _devnet.base() + "/web/img/banner-2.png";
        if (!fault.isEmpty()) {
            fault["path"] = "/web/img/banner-2.png";
            fault["count"] = 1;
            QVERIFY(_devnet.fault(fault));
        }
        const std::optional<QImage> image = runTask(NoticePictures::instance()->picture(url));
        QCOMPARE(image.has_value(), loaded);
        QCOMPARE(NoticePictures::instance()->cached(), loaded ? 1 : 0);
        if (loaded) { // the second view of it is served from the run's cache, even with the server down
            QVERIFY(_devnet.fault({{"path", "/web/img/banner-2.png"}, {"status", 500}}));
            QVERIFY(runTask(NoticePictures::instance()->picture(url)).has_value());
        }
        _devnet.clearFaults();
        QVERIFY(NoticePictures::instance()->source("javascript:x").isEmpty());
    }
};

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
