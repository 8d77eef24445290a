// The notice views, headless, over what a local network serves: the dashboard's strip (text or
// picture, the scroll and the marquee, which hold still while the strip or the window is hidden),
// the bell in the latency row, the notice list's colours by expiry, and the clicks on a list row,
// a banner and the strip (only http(s) links open, each reported once).
#include "http/HTTPService.h"
#include "kit/DialogHost.h"
#include "kit/UrlLauncher.h"
#include "pages/home/notices/AdsController.h"
#include "pages/home/notices/DialogNoticeHelper.h"
#include "pages/home/notices/NoticeListState.h"

#include "DevnetFixture.h"
#include "QmlTree.h"
#include "QuickViewFixture.h"
#include "RunTask.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <memory>
#include <utility>

#include "startup/QmlPlugins.h"

namespace {

QJsonObject notice(int id, const QJsonValue &isText, const QString &desc, const QString &link) {
    QJsonObject record{{"id", id}, {"desc", desc}, {"redirect_url", link}};
    if (!isText.isUndefined())
        record["is_text"] = isText;
    return record;
}

// Far wider than one line of the strip: shown as a marquee.
QString longText() {
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("Access point maintenance this weekend. ");
    return text;
}

// Fits one line of 850 pixels but not the lane of a narrow strip: the endless scroll.
const QString kLineText =
    QStringLiteral("The 4th testnet is open: bind your identity code to claim the rewards.");

void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &out) {
    if (root == nullptr)
        return;
    if (root->objectName() == name)
        out << root;
    for (QQuickItem *child : root->childItems())
        collect(child, name, out);
}

} // namespace

class TestNoticeViews : public QObject {
    Q_OBJECT

    DevnetFixture _devnet;
    QuickViewFixture _fixture;
    QStringList _opened;

    AdsController *ads() { return AdsController::instance(); }

    void setAds(const QJsonObject &lists) {
        QJsonObject body = lists;
        body["reset"] = true;
        QCOMPARE(_devnet.control(QStringLiteral("/control/ads"), body)["code"].toInt(), 0);
    }

    int clickCount(int id) {
        return _devnet.state().value("clicks").toObject().value(QString::number(id)).toInt();
    }

    std::unique_ptr<QQuickItem> load(const QByteArray &qml) {
        return std::unique_ptr<QQuickItem>(_fixture.create(qml, QStringLiteral("notice_views.qml")));
    }

    // The strip as the dashboard holds it, `width` wide, over the notices the network serves.
    std::unique_ptr<QQuickItem> strip(const QJsonArray &notices, int width) {
        setAds({{"notices_en", notices}});
        runTask(ads()->getNotice());
        return load("Item { width: " + QByteArray::number(width) + "; height: 200; MyMarqueeWidget {} }");
    }

    // A value that changes while the item moves: the marquee's x, or the scroll's offset.
    static qreal position(QQuickItem *moving) {
        return moving->objectName() == QLatin1String("scrollView") ? moving->property("contentX").toReal()
                                                                   : moving->x();
    }
    static bool moves(QQuickItem *moving) {
        const qreal before = position(moving);
        QTest::qWait(250);
        return !qFuzzyCompare(1.0 + position(moving), 1.0 + before);
    }

private slots:
    void initTestCase() {
        QVERIFY2(_devnet.start().isEmpty(), "devnet did not start");
        HTTPService::setApiUrl(_devnet.rest());
        HTTPService::setLocaleProvider([] { return 0; });
        UrlLauncher::setOpener([this](const QUrl &url) {
            _opened << url.toString();
            return true;
        });
        QVERIFY(_fixture.open({900, 600}));
    }
    void init() {
        _opened.clear();
        _fixture.errors.clear();
        ads()->reset();
        if (!_fixture.view->isVisible()) {
            _fixture.view->show();
            QVERIFY(QTest::qWaitForWindowExposed(_fixture.view.get()));
        }
        QCOMPARE(_devnet.control(QStringLiteral("/control/reset"), {})["code"].toInt(), 0);
    }
    void cleanup() {
        DialogNoticeHelper::closeDialog();
        DialogHost::instance()->closeAll();
        NoticeListState::setNow({});
        for (const QQmlError &error : std::as_const(_fixture.errors))
            qWarning().noquote() << error.toString();
        QVERIFY2(_fixture.errors.isEmpty(), "the views reported QML errors");
    }
    void cleanupTestCase() {
        _fixture.close();
        UrlLauncher::setOpener({});
        HTTPService::setLocaleProvider(nullptr);
        ads()->reset();
        _devnet.stop();
    }

    // The first notice decides: a text (also when "is_text" is missing or not false) is a bright
    // green strip with black text, false is a picture, both 110 px high; an empty list shows
    // nothing at all.
    void stripShowsTheFirstNotice_data() {
        QTest::addColumn<QJsonArray>("notices");
        QTest::addColumn<QString>("shows"); // "text", "picture" or ""
        const QString picture = _devnet.base() + "/web/img/notice-1.png";
        QTest::newRow("text") << QJsonArray{notice(21, true, "Short notice", "https://example.org/")}
                              << "text";
        QTest::newRow("is_text missing") << QJsonArray{notice(21, {}, "Short notice", "")} << "text";
        QTest::newRow("is_text \"false\"") << QJsonArray{notice(21, "false", "Short notice", "")} << "text";
        QTest::newRow("picture first")
            << QJsonArray{notice(22, false, picture, ""), notice(21, true, "x", "")} << "picture";
        QTest::newRow("empty list") << QJsonArray{} << "";
    }
    void stripShowsTheFirstNotice() {
        QFETCH(QJsonArray, notices);
        QFETCH(QString, shows);
        const auto root = strip(notices, 800);
        QQuickItem *widget = QmlTree::find(root.get(), "MyMarqueeWidget");
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->isVisible(), !shows.isEmpty());
        QCOMPARE(widget->height() > 0, !shows.isEmpty());
        QCOMPARE(QmlTree::shown(QmlTree::find(root.get(), "noticeText")), shows == "text");
        QCOMPARE(QmlTree::shown(QmlTree::find(root.get(), "noticePicture")), shows == "picture");
        if (!shows.isEmpty())
            QCOMPARE(widget->height(), 110.0);
        if (shows == "text") {
            QVERIFY(QmlTree::texts(root.get()).join('|').contains("Short notice"));
            QCOMPARE(QmlTree::find(root.get(), "noticeText")->property("color").value<QColor>(),
                     QColor(0x52, 0xFF, 0x38));
            QCOMPARE(QmlTree::find(root.get(), "noticeScroll")->property("color").value<QColor>(),
                     QColor(Qt::black));
        }
        if (shows == "picture") // the picture arrives from the network and replaces the stand-in
            QTRY_VERIFY(QmlTree::shown(QmlTree::find(root.get(), "remoteImage")));
    }

    // A text moves by itself (a marquee when it does not fit 850 pixels, else the endless scroll
    // when it is wider than its lane), holds still while the strip or the window is hidden, and
    // moves on once shown again.
    void textMovesOnlyWhileShown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mover");
        QTest::addColumn<bool>("hideWindow");
        QTest::newRow("marquee, strip hidden") << longText() << 800 << "noticeMarquee" << false;
        QTest::newRow("marquee, window hidden") << longText() << 800 << "noticeMarquee" << true;
        QTest::newRow("scroll, strip hidden") << kLineText << 360 << "scrollView" << false;
        QTest::newRow("scroll, window hidden") << kLineText << 360 << "scrollView" << true;
    }
    void textMovesOnlyWhileShown() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, mover);
        QFETCH(bool, hideWindow);
        const auto root = strip({notice(21, true, text, "")}, width);
        QQuickItem *widget = QmlTree::find(root.get(), "MyMarqueeWidget");
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->property("fitsLine").toBool(), mover == "scrollView");
        QCOMPARE(QmlTree::shown(QmlTree::find(root.get(), "noticeMarquee")), mover == "noticeMarquee");
        QQuickItem *moving = QmlTree::find(root.get(), mover);
        QVERIFY(moving != nullptr);
        QTRY_VERIFY(moves(moving));

        if (hideWindow)
            _fixture.view->hide();
        else
            root->setVisible(false);
        QVERIFY(!widget->property("onScreen").toBool());
        QVERIFY(!moves(moving));

        if (hideWindow) {
            _fixture.view->show();
            QVERIFY(QTest::qWaitForWindowExposed(_fixture.view.get()));
        } else {
            root->setVisible(true);
        }
        QTRY_VERIFY(moves(moving));
    }

    // The text keeps its 30 px/s however its frames fall: measured over two seconds of the
    // clock on the wall, after it has started moving.
    void textKeepsItsSpeed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mover");
        QTest::newRow("marquee") << longText() << 800 << "noticeMarquee";
        QTest::newRow("scroll") << kLineText << 360 << "scrollView";
    }
    void textKeepsItsSpeed() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, mover);
        const auto root = strip({notice(21, true, text, "")}, width);
        QQuickItem *moving = QmlTree::find(root.get(), mover);
        QVERIFY(moving != nullptr);
        QTRY_VERIFY(moves(moving));
        // Each end read just as the text steps, so that a late step on a busy machine does not
        // count as a slow text.
        QElapsedTimer clock;
        clock.start();
        auto justStepped = [moving, &clock] {
            const qreal from = position(moving);
            QDeadlineTimer deadline(5000);
            while (qFuzzyCompare(1.0 + position(moving), 1.0 + from) && !deadline.hasExpired())
                QTest::qWait(2);
            return std::make_pair(position(moving), clock.elapsed());
        };
        const auto [from, start] = justStepped();
        QTest::qWait(2000);
        const auto [to, end] = justStepped();
        const double speed = std::abs(to - from) / (double(end - start) / 1000.0);
        QVERIFY2(std::abs(speed - 30.0) < 4.0, qPrintable(QStringLiteral("%1 px/s").arg(speed)));
    }

    // The dashboard's animations at once (the scrolling notice, the node picture online, the
    // award badge) move in the same frames: the window draws no more frames a second than the
    // one animation clock ticks (12.5), not one frame per animation at each one's own pace.
    void dashboardAnimationsShareTheirFrames() {
        setAds({{"notices_en", QJsonArray{notice(21, true, kLineText, "")}}});
        runTask(ads()->getNotice());
        const auto root = load("Item { width: 360; height: 600\n"
                               "  Column { width: parent.width\n"
                               "    MyMarqueeWidget {}\n"
                               "    ImageNodeAnimation { objectName: 'picture'; online: true }\n"
                               "    NodeAward {} } }");
        QVERIFY(root != nullptr);
        QQuickItem *scroll = QmlTree::find(root.get(), "scrollView");
        QVERIFY(scroll != nullptr);
        QTRY_VERIFY(moves(scroll));
        for (const char *name : {"nodeAnimation", "awardBadge"}) {
            QQuickItem *picture = QmlTree::find(root.get(), name);
            QVERIFY2(picture != nullptr, name);
            QTRY_VERIFY2(picture->property("frameCount").toInt() > 1, name);
            // Each moves through its frames.
            QSet<int> seen;
            QTRY_VERIFY2((seen.insert(picture->property("currentFrame").toInt()), seen.size() > 2), name);
        }

        QSignalSpy frames(_fixture.view.get(), &QQuickWindow::frameSwapped);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(2500);
        const double perSecond = frames.size() / (double(clock.elapsed()) / 1000.0);
        QVERIFY2(perSecond <= 1000.0 / 80 + 1.5,
                 qPrintable(QStringLiteral("%1 frames a second").arg(perSecond)));
        QVERIFY(perSecond > 0);
    }

    // The bell in the latency row: the lit mark follows the controller; a press marks the
    // notices seen and opens the list. The dialog's row has no bell.
    void bell_data() {
        QTest::addColumn<bool>("lit");
        QTest::newRow("lit") << true;
        QTest::newRow("unlit") << false;
    }
    void bell() {
        QFETCH(bool, lit);
        const auto row = load("LatencyView { width: 320; makesProvider: false }");
        const auto dialogRow = load("LatencyView { width: 320; makesProvider: false; showNotice: false }");
        QVERIFY(row && dialogRow);
        ads()->upDataHasNewNotice(lit);
        QQuickItem *bell = QmlTree::find(row.get(), "NoticeBell");
        QVERIFY(QmlTree::shown(bell));
        QVERIFY(!QmlTree::find(dialogRow.get(), "noticeSlot")->isVisible());
        QCOMPARE(bell->property("lit").toBool(), lit);
        // The packaged icon when there is one, else the drawn bell with its green dot.
        const QString icon = bell->property("icon").toString();
        if (icon.isEmpty())
            QCOMPARE(QmlTree::find(bell, "bellDot")->isVisible(), lit);
        else
            QVERIFY(icon.endsWith(lit ? "icon_note_o.png" : "icon_note_f.png"));

        QmlTree::click(QmlTree::find(bell, "bellTap"));
        QTRY_VERIFY(!ads()->hasNewNotice());
        QVERIFY(DialogNoticeHelper::isOpen());
        QCOMPARE(bell->property("lit").toBool(), false);
    }

    // The list in the server's order: a notice is green until 00:00 of its "invalid_to" day and
    // white from then on (the clock set to a minute past midnight of one notice's last day).
    void listColoursByExpiry() {
        const QJsonObject valid{{"id", 41},
                                {"name", "Maintenance this weekend"},
                                {"created_at", "2026-11-28 10:00:00"},
                                {"invalid_to", "2026-12-02 00:00:00"}};
        const QJsonObject today{{"id", 42},
                                {"name", "Settlement delayed"},
                                {"created_at", "2026-11-20 10:00:00"},
                                {"invalid_to", "2026-12-01 18:00:00"}};
        setAds({{"history", QJsonArray{valid, today}}});
        NoticeListState::setNow([] { return QDateTime(QDate(2026, 12, 1), QTime(0, 1)); });
        const auto page = load("NoticeListPage {}");
        QVERIFY(page != nullptr);
        QList<QQuickItem *> names;
        QTRY_VERIFY((names.clear(), collect(page.get(), "noticeName", names), names.size() == 2));
        std::sort(names.begin(), names.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QCOMPARE(names[0]->property("text").toString(), QStringLiteral("Maintenance this weekend"));
        QCOMPARE(names[0]->property("color").value<QColor>(), QColor(0x52, 0xFF, 0x38));
        QCOMPARE(names[1]->property("text").toString(), QStringLiteral("Settlement delayed"));
        QCOMPARE(names[1]->property("color").value<QColor>(), QColor(Qt::white));
        QVERIFY(!QmlTree::shown(QmlTree::find(page.get(), "noticeListEmpty")));
    }

    // A click on a list row, a banner or the strip opens its link only when it is http(s), and
    // the network hears of it once.
    void clicks_data() {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("row, https") << "row"
                                    << "https://example.org/row" << true;
        QTest::newRow("row, javascript:") << "row"
                                          << "javascript:alert(1)" << false;
        QTest::newRow("banner, http") << "banner"
                                      << "http://example.org/banner" << true;
        QTest::newRow("banner, file:") << "banner"
                                       << "file:///etc/passwd" << false;
        QTest::newRow("strip, https") << "strip"
                                      << "https://example.org/strip" << true;
        QTest::newRow("strip, relative") << "strip"
                                         << "/web/docs" << false;
    }
    void clicks() {
        QFETCH(QString, surface);
        QFETCH(QString, link);
        QFETCH(bool, opened);
        const int id = 51;
        std::unique_ptr<QQuickItem> view;
        QString target;
        if (surface == "row") {
            setAds({{"history", QJsonArray{QJsonObject{{"id", id},
                                                       {"name", "A notice"},
                                                       {"created_at", "2026-11-28 10:00:00"},
                                                       {"invalid_to", "2036-12-02 00:00:00"},
                                                       {"redirect_url", link}}}}});
            view = load("NoticeListPage {}");
            target = "NotificationCard";
        } else if (surface == "banner") {
            setAds({{"banners", QJsonArray{QJsonObject{{"id", id},
                                                       {"desc", _devnet.base() + "/web/img/banner-1.png"},
                                                       {"redirect_url", link},
                                                       {"lang", "en"}}}}});
            const std::optional<QJsonObject> reply = runTask(HTTPService::banners());
            QVERIFY(reply.has_value());
            ads()->upDataBanners(AdsController::listOf(*reply));
            view = load("CustomViewBanner { width: 640; height: 320; banners: AdsController.banners }");
            target = "CustomViewBanner";
        } else {
            view = strip({notice(id, true, "Short notice", link)}, 800);
            target = "MyMarqueeWidget";
        }
        QVERIFY(view != nullptr);
        QTRY_VERIFY(QmlTree::shown(QmlTree::find(view.get(), target)));
        QmlTree::click(QmlTree::find(view.get(), target));
        QCOMPARE(_opened, opened ? QStringList{link} : QStringList{});
        if (opened)
            QTRY_COMPARE(clickCount(id), 1);
        // Give a stray second report time to land, then check there was none.
        QTest::qWait(200);
        QCOMPARE(clickCount(id), opened ? 1 : 0);
    }
};

QTEST_MAIN(TestNoticeViews)
#include "tst_notice_views.moc"
