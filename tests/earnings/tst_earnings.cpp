// The earnings views of the home screen, headless: each is loaded over a real reward model fed
// with node-information replies, and the QML tree is read back (texts, bar heights, hover).
#include "bridge/MinerInfo.h"
#include "bridge/TimeManager.h"
#include "http/ClientAddresses.h"
#include "kit/UrlLauncher.h"
#include "pages/home/earnings/EarningsFormat.h"
#include "pages/home/earnings/IncomeChartCardState.h"
#include "services/LangTranslations.h"
#include "services/LocaleController.h"

#include "QuickViewFixture.h"

#include <QCoroTask>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

namespace {

// A fixed clock for the model and for the month keys, so the day labels the tests expect do not
// depend on when they run.
const QDateTime kNow(QDate(2026, 3, 15), QTime(10, 0));
QDateTime fixedNow() {
    return kNow;
}

// Wraps `data` in the success envelope (code 0) that the model reads.
QJsonObject reply(const QJsonObject &data) {
    return QJsonObject{{"code", 0}, {"data", data}};
}

// A 30-day month list ending yesterday; the last 14 values are `chart` (oldest first).
QJsonArray month(const QList<double> &chart) {
    QJsonArray list;
    // Walks from 30 days back to yesterday. For a 14-value chart, back 14 takes chart[0] and back
    // 1 takes chart[13]. Back 15 to 30 fall outside the chart and get 1.0, so the month carries 16
    // × 1.0 on top of the chart days.
    for (int back = 30; back >= 1; --back) {
        const int fromEnd = back - 1; // 0 for yesterday
        const double v = fromEnd < chart.size() ? chart[chart.size() - 1 - fromEnd] : 1.0;
        list.append(QJsonObject{{"k", kNow.addDays(-back).toString("MM-dd")}, {"v", v}});
    }
    return list;
}

// Depth-first search by objectName, with the root included. A null root or no match gives null.
QQuickItem *findNamed(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

// The English text of a translation key.
QString english(const char *key) {
    return LangTranslations::instance()->text(QString::fromLatin1(key));
}

// Reads the item's "text" property. A missing item yields "<missing name>", so a failing
// comparison names what was not found instead of dereferencing null.
QString textOf(QQuickItem *root, const QString &name) {
    QQuickItem *item = findNamed(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

// Counts the root and every descendant whose objectName starts with `prefix`. It is used to check
// how many bars or values a view built.
int countNamed(QQuickItem *root, const QString &prefix) {
    if (!root)
        return 0;
    int n = root->objectName().startsWith(prefix) ? 1 : 0;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        n += countNamed(child, prefix);
    return n;
}

} // namespace

class TestEarnings : public QObject {
    Q_OBJECT

    QuickViewFixture fixture;
    // A reference to the QML errors the fixture collects. init() empties it and cleanup() fails
    // the test when anything was recorded.
    QList<QQmlError> &errors = fixture.errors;

    // Loads one view, `qml` its type and size, over `info` (null for none).
    std::unique_ptr<QQuickItem> load(const QByteArray &qml, MinerInfo *info) {
        // The unique_ptr owns the created item, so each view, and whatever it registered on the
        // model, goes away at the end of the caller's scope. A null pointer means creation failed.
        // `info` is handed over as the view's minerInfo property.
        return std::unique_ptr<QQuickItem>(
            fixture.create(qml, QStringLiteral("earnings_test.qml"),
                           {{QStringLiteral("minerInfo"), QVariant::fromValue(info)}}));
    }

private slots:
    void initTestCase() {
        // Opens one 900 × 560 view shared by all tests. The locale controller gets its engine so
        // that language switches retranslate the views.
        QVERIFY(fixture.open({900, 560}));
        LocaleController::instance()->attachEngine(fixture.engine());
    }
    void cleanupTestCase() { fixture.close(); }
    void init() { errors.clear(); }
    void cleanup() {
        // Restores the default URL opener and English, then prints any QML error raised during the
        // test and fails on it.
        UrlLauncher::setOpener({});
        QCoro::waitFor(LocaleController::instance()->changeLocale("en", "US"));
        for (const QQmlError &error : std::as_const(errors))
            qWarning().noquote() << error.toString();
        QVERIFY2(errors.isEmpty(), "the views reported QML errors");
    }

    void truncation_data();
    void truncation();
    void todayThreeDecimals_data();
    void todayThreeDecimals();
    void summaryCard();
    void chartScale_data();
    void chartScale();
    void tokenChangeShowsAtNextNotification();
    void hoverSelectsAndClears();
    void listenersFollowTheViews();
    void withoutModelShowsZeros();
    void awardLine();
    void pictures_data();
    void pictures();
};

// cutOneDecimal truncates toward minus infinity at one decimal instead of rounding: 12.39 → 12.3,
// 99.99 → 99.9, -0.05 → -0.1, and NaN shows as 0.0. The 0.3 and 2.3 rows check that values stored
// just below their decimal form are not cut to the tenth under them.
void TestEarnings::truncation_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cut, not rounded") << 12.39 << "12.3";
    QTest::newRow("small") << 0.05 << "0.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("whole") << 7.0 << "7.0";
    QTest::newRow("0.3 stays") << 0.3 << "0.3";
    QTest::newRow("2.3 stays (22.999... in binary)") << 2.3 << "2.3";
    QTest::newRow("4.35 stays 4.3") << 4.35 << "4.3";
    QTest::newRow("just below the next tenth") << 99.99 << "99.9";
    QTest::newRow("large") << 123456.789 << "123456.7";
    QTest::newRow("tiny") << 1e-7 << "0.0";
    QTest::newRow("floor of a negative") << -0.05 << "-0.1";
    QTest::newRow("not a number") << qQNaN() << "0.0";
}

void TestEarnings::truncation() {
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(EarningsFormat::cutOneDecimal(value), shown);
}

// threeDecimals rounds to three places (1.23456 → 1.235, 0.0004 → 0.000) and shows NaN as 0.000.
void TestEarnings::todayThreeDecimals_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing earned") << 0.0 << "0.000";
    QTest::newRow("rounded up") << 1.23456 << "1.235";
    QTest::newRow("rounded down") << 0.0004 << "0.000";
    QTest::newRow("whole") << 12.0 << "12.000";
    QTest::newRow("not a number") << qQNaN() << "0.000";
}

void TestEarnings::todayThreeDecimals() {
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(EarningsFormat::threeDecimals(value), shown);

    // The same through the view and the model.
    MinerInfo info(&fixedNow);
    auto line = load("TodayIncomeChartCard {}", &info);
    QVERIFY(line);
    QCOMPARE(textOf(line.get(), "todayIncomeValue"), QStringLiteral("0.000"));
    info.todayIncome = value;
    info.notify("income");
    QCOMPARE(textOf(line.get(), "todayIncomeValue"), shown);
    // The caption and token texts each carry a separating space on the side that faces the value.
    QCOMPARE(textOf(line.get(), "todayIncomeCaption"), english("todayIncome") + " ");
    QCOMPARE(textOf(line.get(), "todayIncomeToken"), QStringLiteral(" QRX3"));
}

void TestEarnings::summaryCard() {
    // Before any reply the total shows 0.0.
    MinerInfo info(&fixedNow);
    auto card = load("IncomeSummaryCard { width: 720; height: 108 }", &info);
    QVERIFY(card);
    QCOMPARE(textOf(card.get(), "summaryValue_total"), QStringLiteral("0.0"));

    // 30 days: the week is the last seven, yesterday the 13th chart day.
    QList<double> chart(14, 0.0);
    chart[12] = 0.39;
    chart[13] = 2.3;
    // The month is 16 days at 1.0 plus 0.39 and 2.3, which is 18.69 and shows as 18.6. The week is
    // the last seven chart days, 0.39 + 2.3 = 2.69, shown as 2.6. The test expects the yesterday
    // figure from chart[12], so 0.39 shows as 0.3, and the total 12.39 shows as 12.3.
    info.updateFromJSON(
        reply({{"income", QJsonObject{{"today", 1.5}, {"total", 12.39}}}, {"month_incomes", month(chart)}}));
    QCOMPARE(textOf(card.get(), "summaryValue_total"), QStringLiteral("12.3"));
    QCOMPARE(textOf(card.get(), "summaryValue_yesterday"), QStringLiteral("0.3"));
    QCOMPARE(textOf(card.get(), "summaryValue_week"), QStringLiteral("2.6"));   // 2.69
    QCOMPARE(textOf(card.get(), "summaryValue_month"), QStringLiteral("18.6")); // 16 + 2.69
    QCOMPARE(textOf(card.get(), "summaryToken_total"), QStringLiteral(" QRX3"));
    QCOMPARE(textOf(card.get(), "summaryCaption_week"), english("weekIncome"));
    QCOMPARE(english("weekIncome"), QStringLiteral("7 Day's Rewards"));
    // Exactly four summary values are built: total, yesterday, week and month.
    QCOMPARE(countNamed(card.get(), "summaryValue_"), 4);
}

// Each row gives 14 chart values, the three axis labels from top to bottom, the value at full plot
// height, and the index of the largest bar (-1 with no data). A largest value up to 10 keeps the
// scale at 10. Above that the test expects the next whole number (23.4 → 24, while 15 stays 15),
// with the middle label at half of it rounded up (7.5 → 8).
void TestEarnings::chartScale_data() {
    QTest::addColumn<QList<double>>("chart"); // empty: no reply yet
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<int>("tallest");
    QTest::newRow("no data") << QList<double>() << QStringList{"10", "5", "0"} << 10.0 << -1;
    QList<double> seven(14, 1.0);
    seven[5] = 7;
    QTest::newRow("largest 7") << seven << QStringList{"10", "5", "0"} << 10.0 << 5;
    QList<double> big(14, 2.0);
    big[9] = 23.4;
    QTest::newRow("largest 23.4") << big << QStringList{"24", "12", "0"} << 24.0 << 9;
    QList<double> ten(14, 0.5);
    ten[0] = 10;
    QTest::newRow("exactly 10") << ten << QStringList{"10", "5", "0"} << 10.0 << 0;
    QList<double> odd(14, 0.0);
    odd[13] = 15;
    QTest::newRow("odd half rounds up") << odd << QStringList{"15", "8", "0"} << 15.0 << 13;
}

void TestEarnings::chartScale() {
    QFETCH(QList<double>, chart);
    QFETCH(QStringList, labels);
    QFETCH(double, maxValue);
    QFETCH(int, tallest);

    MinerInfo info(&fixedNow);
    // After initData the card lays out 14 bars of height 0 even without a reply. With no model at
    // all it builds none (see withoutModelShowsZeros).
    info.initData(); // as the poller does at start-up
    if (!chart.isEmpty())
        info.updateFromJSON(reply({{"month_incomes", month(chart)}}));
    auto card = load("IncomeChartCard { width: 720; height: 400 }", &info);
    QVERIFY(card);
    // The card's state object is found as a C++ child, so its scale and bar entries can be read
    // directly.
    auto *state = card->findChild<IncomeChartCardState *>();
    QVERIFY(state);

    QCOMPARE(state->maxValue(), maxValue);
    QCOMPARE(state->barCount(), 14);
    QCOMPARE(countNamed(card.get(), "chartBar_"), 14);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(textOf(card.get(), QStringLiteral("axisLabel_%1").arg(i)), labels[i]);

    // Bars stand in day order, with their "MM-dd" key under them.
    QCOMPARE(textOf(card.get(), "chartDay_0"), kNow.addDays(-14).toString("MM-dd"));
    QCOMPARE(textOf(card.get(), "chartDay_13"), kNow.addDays(-1).toString("MM-dd"));

    // A bar's height is its share of the full-height value.
    const double plotHeight = findNamed(card.get(), "chartPlot")->height();
    // The plot must have real height, or the height ratios below would pass trivially.
    QVERIFY(plotHeight > 100);
    for (int i = 0; i < 14; ++i) {
        const double v = chart.isEmpty() ? 0.0 : chart[i];
        const double height = findNamed(card.get(), QStringLiteral("chartBar_%1").arg(i))->height();
        // In the "largest 7" row, bar 5 must be 7 / 10 of the plot height. With no data every bar
        // is 0. The 0.01 px tolerance absorbs floating-point error.
        QVERIFY2(qAbs(height - v / maxValue * plotHeight) < 0.01,
                 qPrintable(QStringLiteral("bar %1").arg(i)));
    }
    // The entry at the largest index keeps its raw value, not a scaled one.
    if (tallest >= 0)
        QCOMPARE(state->barEntries()[tallest].v, chart[tallest]);
    // Equal widths, half of each slot.
    auto *slot = findNamed(card.get(), "chartSlot_0");
    // Every bar is half its slot's width; the first and the last are checked.
    QCOMPARE(findNamed(card.get(), "chartBar_0")->width(), slot->width() / 2);
    QCOMPARE(findNamed(card.get(), "chartBar_13")->width(), slot->width() / 2);
}

void TestEarnings::tokenChangeShowsAtNextNotification() {
    // Three views share one model.
    MinerInfo info(&fixedNow);
    info.initData();
    auto summary = load("IncomeSummaryCard { width: 720; height: 108 }", &info);
    auto chart = load("IncomeChartCard { y: 120; width: 720; height: 400 }", &info);
    auto today = load("TodayIncomeChartCard {}", &info);
    QVERIFY(summary && chart && today);
    QCOMPARE(textOf(chart.get(), "chartTitle"), english("incomeStatistics") + " (QRX3)");

    // The name alone changes nothing on screen until the model notifies.
    info.epochToken = "QRX9";
    QCOMPARE(textOf(summary.get(), "summaryToken_month"), QStringLiteral(" QRX3"));
    QCOMPARE(textOf(chart.get(), "chartTitle"), english("incomeStatistics") + " (QRX3)");

    // A new epoch in a poll reply raises both notifications.
    info.updateFromJSON(reply({{"epoch", QJsonObject{{"token", "QRX4"}}}}));
    // After the reply, all three views show the new token.
    QCOMPARE(textOf(summary.get(), "summaryToken_month"), QStringLiteral(" QRX4"));
    QCOMPARE(textOf(chart.get(), "chartTitle"), english("incomeStatistics") + " (QRX4)");
    QCOMPARE(textOf(today.get(), "todayIncomeToken"), QStringLiteral(" QRX4"));
}

void TestEarnings::hoverSelectsAndClears() {
    // The model is filled before the card is created, so the card starts from data that is already
    // present.
    MinerInfo info(&fixedNow);
    QList<double> chart(14, 1.0);
    chart[3] = 7.25;
    info.updateFromJSON(reply({{"month_incomes", month(chart)}}));
    auto card = load("IncomeChartCard { width: 720; height: 400 }", &info);
    QVERIFY(card);
    auto *state = card->findChild<IncomeChartCardState *>();
    QQuickItem *tooltip = findNamed(card.get(), "chartTooltip");
    QVERIFY(state && tooltip);
    // No tooltip shows before the pointer enters.
    QVERIFY(!tooltip->isVisible());

    QQuickItem *slot = findNamed(card.get(), "chartSlot_3");
    // Aims 4 px above the bottom of slot 3, onto its bar, whose value is 7.25.
    const QPointF over = slot->mapToScene(QPointF(slot->width() / 2, slot->height() - 4));
    QTest::mouseMove(fixture.view.get(), over.toPoint());
    // QTRY_ polls, because hover is delivered through the event loop.
    QTRY_VERIFY(state->barEntries()[3].selected);
    QVERIFY(findNamed(card.get(), "chartBar_3")->property("selected").toBool());
    QVERIFY(!findNamed(card.get(), "chartBar_2")->property("selected").toBool());
    QVERIFY(tooltip->isVisible());
    QCOMPARE(textOf(card.get(), "chartTooltipText"), QStringLiteral("7.25"));

    // To the next bar: the first clears, the second lights.
    QQuickItem *next = findNamed(card.get(), "chartSlot_4");
    // Same aim on slot 4, whose value is 1.0.
    QTest::mouseMove(fixture.view.get(),
                     next->mapToScene(QPointF(next->width() / 2, next->height() - 4)).toPoint());
    QTRY_VERIFY(state->barEntries()[4].selected);
    QVERIFY(!state->barEntries()[3].selected);
    // A whole value still shows one decimal in the tooltip.
    QCOMPARE(textOf(card.get(), "chartTooltipText"), QStringLiteral("1.0"));

    // Leaving the chart clears everything.
    QTest::mouseMove(fixture.view.get(), card->mapToScene(QPointF(card->width() / 2, 8)).toPoint());
    // The pointer now sits near the card's top edge, away from every bar. A hoveredIndex of -1
    // means no bar is hovered.
    QTRY_VERIFY(!state->barEntries()[4].selected);
    QCOMPARE(state->hoveredIndex(), -1);
    QVERIFY(!tooltip->isVisible());
    for (const IncomeData &bar : state->barEntries())
        QVERIFY(!bar.selected);
}

void TestEarnings::listenersFollowTheViews() {
    // One model outlives several sets of views in this test.
    MinerInfo info(&fixedNow);
    {
        auto summary = load("IncomeSummaryCard {}", &info);
        auto chart = load("IncomeChartCard {}", &info);
        auto today = load("TodayIncomeChartCard {}", &info);
        // The summary and today cards listen on "income", and the chart on "incomeChart". The list
        // keeps registration order, so the summary's id page_data comes before today. The chart
        // also uses page_data, but under another key.
        QCOMPARE(info.listeners("income").size(), 2);
        QCOMPARE(info.listeners("incomeChart").size(), 1);
        QCOMPARE(info.listeners("income")[0].id, QStringLiteral("page_data"));
        QCOMPARE(info.listeners("income")[1].id, QStringLiteral("today"));
        QCOMPARE(info.listeners("incomeChart")[0].id, QStringLiteral("page_data"));
    }
    // Leaving the scope destroyed the views, and each removed its listener.
    QCOMPARE(info.listeners("income").size(), 0);
    QCOMPARE(info.listeners("incomeChart").size(), 0);

    // A rebuilt card takes the id over; the old one going away afterwards leaves it listening.
    auto older = load("IncomeSummaryCard {}", &info);
    auto newer = load("IncomeSummaryCard {}", &info);
    // Both cards register the id page_data. Destroying the older one after the newer took the id
    // over must not remove the newer one's listener.
    older.reset();
    QCOMPARE(info.listeners("income").size(), 1);
    info.totalIncome = 3.33;
    info.notify("income");
    // 3.33 cut to one decimal shows as 3.3, which proves the newer card still gets notifications.
    QCOMPARE(textOf(newer.get(), "summaryValue_total"), QStringLiteral("3.3"));

    // A model that goes away first leaves the views calm.
    auto info2 = std::make_unique<MinerInfo>(&fixedNow);
    auto chart = load("IncomeChartCard {}", info2.get());
    // With the model destroyed first, the view's minerInfo reads back null and the chart falls
    // back to its scale of 10. Any QML error raised on the way would fail cleanup().
    info2.reset();
    QVERIFY(!chart->property("minerInfo").value<MinerInfo *>());
    QCOMPARE(textOf(chart.get(), "axisLabel_0"), QStringLiteral("10"));
}

void TestEarnings::withoutModelShowsZeros() {
    // Every view must build with a null model.
    auto summary = load("IncomeSummaryCard {}", nullptr);
    auto chart = load("IncomeChartCard {}", nullptr);
    auto today = load("TodayIncomeChartCard {}", nullptr);
    auto award = load("NodeAward {}", nullptr);
    QVERIFY(summary && chart && today && award);
    QCOMPARE(textOf(summary.get(), "summaryValue_week"), QStringLiteral("0.0"));
    QCOMPARE(textOf(today.get(), "todayIncomeValue"), QStringLiteral("0.000"));
    QCOMPARE(textOf(chart.get(), "axisLabel_0"), QStringLiteral("10"));
    // Without a model the chart builds no bars at all, unlike an initialised model that has had no
    // reply.
    QCOMPARE(countNamed(chart.get(), "chartBar_"), 0);
}

void TestEarnings::awardLine() {
    QStringList opened;
    // The opener records URLs instead of opening them. cleanup() puts the default back.
    UrlLauncher::setOpener([&opened](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    auto award = load("NodeAward {}", nullptr);
    QVERIFY(award);
    QCOMPARE(textOf(award.get(), "awardText"), QStringLiteral("Reward plan bonus in progress"));
    for (const char *name : {"awardTag", "awardArrow", "awardBadge"})
        QTRY_COMPARE(findNamed(award.get(), name)->property("status").toInt(), 1 /* Ready */);
    // More than one frame means the badge is animated.
    QVERIFY(findNamed(award.get(), "awardBadge")->property("frameCount").toInt() > 1);

    QQuickItem *click = findNamed(award.get(), "awardClick");
    // Clicks 10 px in from the left edge, halfway down the click area.
    QTest::mouseClick(fixture.view.get(), Qt::LeftButton, {},
                      click->mapToScene(QPointF(10, click->height() / 2)).toPoint());
    // In English the click opens awardDocURL(false).
    QCOMPARE(opened, QStringList{ClientAddresses::current().awardDocURL(false)});

    // After the switch to Chinese the text is translated, and the next click opens
    // awardDocURL(true), which must differ from the English link.
    QCoro::waitFor(LocaleController::instance()->changeLocale("zh", "CN"));
    QCOMPARE(textOf(award.get(), "awardText"), QStringLiteral("奖励计划加成中"));
    QTest::mouseClick(fixture.view.get(), Qt::LeftButton, {},
                      click->mapToScene(QPointF(10, click->height() / 2)).toPoint());
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[1], ClientAddresses::current().awardDocURL(true));
    QVERIFY(opened[0] != opened[1]);
}

// Each row names an image file, the least frame count and the pixel size; an invalid QSize skips
// the size check. Each of the five navigation icons has a plain and a _sel variant.
void TestEarnings::pictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frames"); // at least
    QTest::addColumn<QSize>("size");
    QTest::newRow("node animation") << "node_start.gif" << 10 << QSize(240, 200);
    QTest::newRow("node still") << "node_stop.jpg" << 1 << QSize(240, 200);
    QTest::newRow("award badge") << "hot1-1-sill.gif" << 4 << QSize(20, 20);
    QTest::newRow("logo") << "logo.png" << 1 << QSize(40, 40);
    for (const char *rail : {"nav_home", "nav_token", "nav_log", "nav_t4", "nav_setting"}) {
        QTest::newRow(rail) << QString::fromLatin1(rail) + ".png" << 1 << QSize(24, 24);
        QTest::newRow(QByteArray(rail) + "_sel")
            << QString::fromLatin1(rail) + "_sel.png" << 1 << QSize(24, 24);
    }
    for (const char *social : {"icon_discord", "icon_telegram", "icon_twitter"})
        QTest::newRow(social) << QString::fromLatin1(social) + ".png" << 1 << QSize(24, 24);
    QTest::newRow("flag cn") << "flag_cn.png" << 1 << QSize(24, 16);
    QTest::newRow("flag en") << "flag_en.png" << 1 << QSize(24, 16);
    QTest::newRow("tag") << "icon_tag_hot.png" << 1 << QSize();
    QTest::newRow("more") << "icon_more.png" << 1 << QSize();
    QTest::newRow("info") << "icon_info.png" << 1 << QSize();
}

void TestEarnings::pictures() {
    QFETCH(QString, name);
    QFETCH(int, frames);
    QFETCH(QSize, size);
    // Images are read from HALVO_ASSETS_DIR/images.
    QImageReader reader(qEnvironmentVariable("HALVO_ASSETS_DIR") + "/images/" + name);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    if (size.isValid())
        QCOMPARE(reader.size(), size);
    // A reader may report 0 images for a still picture, so a single-frame row also accepts 0.
    QVERIFY(reader.imageCount() >= frames || (frames == 1 && reader.imageCount() == 0));
    // The first frame must decode.
    QVERIFY(!reader.read().isNull());
}

QTEST_MAIN(TestEarnings)
#include "tst_earnings.moc"
