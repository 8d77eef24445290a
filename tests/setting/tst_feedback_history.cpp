// The feedback history as the member sees it, with the records served by a local network: the
// filter (bug reports or all others), collapsed and expanded rows, the state labels, the reward
// line (the token "QRX2" when the record names none), dates, picture thumbnails; and replies of
// odd shapes (no data, no "list", records of wrong types, "pics" that is no JSON list).
#include "http/HTTPService.h"
#include "pages/setting/feedback/PageFeedbackLogic.h"
#include "services/LocaleController.h"
#include "services/PageLogic.h"

#include "DevnetFixture.h"
#include "PaneTestSetup.h"
#include "QmlTree.h"
#include "QuickViewFixture.h"
#include "RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

namespace {

QJsonObject record(int kind, int state, const QString &description, const QJsonObject &more = {}) {
    QJsonObject r{{"feedback_type", kind}, {"state", state}, {"description", description}};
    for (auto it = more.begin(); it != more.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

int imagesUnder(QQuickItem *item) {
    int n = 0;
    for (QQuickItem *child : item != nullptr ? item->childItems() : QList<QQuickItem *>{})
        n += child->inherits("QQuickImage") ? 1 : 0;
    return n;
}

} // namespace

class TestFeedbackHistory : public QObject {
    Q_OBJECT

    QuickViewFixture _view;
    DevnetFixture _devnet;
    PageFeedbackLogic *_logic = nullptr;
    std::unique_ptr<QQuickItem> _history;
    QJsonArray _seed;

    // The history reply's body is `body`; the logic asks for it and the view shows what it kept.
    void serve(const QByteArray &body, int filter) {
        _devnet.clearFaults();
        QVERIFY(_devnet.fault({{"path", "/rest/api/v1/user/bugs/list"}, {"body", QString::fromUtf8(body)}}));
        runTask(_logic->getBugsList());
        _history->setProperty("feedbackType", filter);
        _history->setProperty("expanded", QVariantMap());
    }
    void serveList(const QJsonArray &list, int filter) {
        serve(QJsonDocument(QJsonObject{{"code", 0}, {"data", QJsonObject{{"list", list}}}})
                  .toJson(QJsonDocument::Compact),
              filter);
    }
    QQuickItem *find(const QString &name) const { return QmlTree::find(_history.get(), name); }
    QStringList descriptions() const {
        QStringList list;
        for (int i = 0; QQuickItem *item = find(QStringLiteral("feedbackDescription%1").arg(i)); ++i)
            list << item->property("text").toString();
        return list;
    }
    bool expanded(int row) const {
        return QmlTree::shown(find(QStringLiteral("feedbackOutcome%1").arg(row))) &&
               QmlTree::shown(find(QStringLiteral("feedbackDetails%1").arg(row)));
    }
    void toggle(int row) {
        QQuickItem *arrow = find(QStringLiteral("feedbackArrow%1").arg(row));
        QVERIFY(arrow != nullptr);
        QmlTree::click(arrow);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void filterShowsOneKind_data();
    void filterShowsOneKind();
    void rowExpandsAndCollapses_data();
    void rowExpandsAndCollapses();
    void oddReplies_data();
    void oddReplies();
};

void TestFeedbackHistory::initTestCase() {
    const QString why = PaneTestSetup::start(_devnet);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    HTTPService::setApiUrl(_devnet.rest());
    QVERIFY(_view.open(QSize(760, 900)));
    LocaleController::instance()->attachEngine(_view.engine());
    _logic = registeredPageLogic<PageFeedbackLogic>();
    QVERIFY(_logic != nullptr);
    // The list is bound to the pane's state as the pane binds it: a list read from C++ arrives
    // in the view as a sequence, not as a JavaScript array.
    _history.reset(_view.create("import Halvo.Setting\nFeedbackListPage { width: 740; height: 880\n"
                                "  property PageFeedbackState source\n"
                                "  bugList: source ? source.bugList : [] }",
                                QStringLiteral("feedback_history_test.qml"),
                                {{QStringLiteral("source"), QVariant::fromValue(_logic->pageState())}}));
    QVERIFY2(_history != nullptr, qPrintable(QDebug::toString(_view.errors)));

    const QString pic = _devnet.base() + QStringLiteral("/web/img/banner-1.png");
    const QString pics =
        QString::fromUtf8(QJsonDocument(QJsonArray{pic, pic, pic}).toJson(QJsonDocument::Compact));
    _seed = {
        record(3, 1, QStringLiteral("stops at night"), {{"updated_at", "2024-05-07 10:11:12"}}),
        record(1, 2, QStringLiteral("a darker theme"),
               {{"reward_type", ""},
                {"reward", 12.5},
                {"updated_at", "2024-05-08T09:00:00Z"},
                {"node_id", "e_node1"},
                {"email", "member@example.org"},
                {"telegram_id", "@member"},
                {"pics", pics}}),
        record(
            3, 2, QStringLiteral("crash on start"),
            {{"reward_type", "HLV"}, {"reward", "3"}, {"updated_at", "2024-06-01 08:00:00"}, {"pics", "[]"}}),
        record(4, 3, QStringLiteral("where is the guide"), {{"updated_at", "yesterday"}}),
        record(2, 1, QStringLiteral("how are rewards paid")),
    };
}

void TestFeedbackHistory::cleanupTestCase() {
    _history.reset();
    _view.close();
}

void TestFeedbackHistory::filterShowsOneKind_data() {
    QTest::addColumn<QJsonArray>("list");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("bug reports") << _seed << 3 << QStringList{"stops at night", "crash on start"};
    QTest::newRow("suggestions, in the server's order")
        << _seed << 0 << QStringList{"a darker theme", "where is the guide", "how are rewards paid"};
    QTest::newRow("no suggestion among them") << QJsonArray{_seed.at(0), _seed.at(2)} << 0 << QStringList{};
    QTest::newRow("nothing sent yet") << QJsonArray{} << 3 << QStringList{};
}

void TestFeedbackHistory::filterShowsOneKind() {
    QFETCH(QJsonArray, list);
    QFETCH(int, filter);
    QFETCH(QStringList, shown);
    serveList(list, filter);
    QTRY_COMPARE(descriptions(), shown);
    QCOMPARE(QmlTree::shown(find(QStringLiteral("feedbackNoHistory"))), shown.isEmpty());
    if (shown.isEmpty())
        QCOMPARE(QmlTree::text(_history.get(), QStringLiteral("feedbackNoHistory")),
                 QStringLiteral("There is currently no historical record"));
}

void TestFeedbackHistory::rowExpandsAndCollapses_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("reward"); // "" when the row has no reward line
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<int>("pictures");
    QTest::newRow("pending bug") << 3 << 0 << "Pending"
                                 << ""
                                 << "2024-05-07" << QStringList{"Node ID:", "Email Address:", "Telegram:"}
                                 << 0;
    QTest::newRow("rewarded, no token named")
        << 0 << 0 << "Processed"
        << "Reward：QRX2  +12.5"
        << "2024-05-08"
        << QStringList{"Node ID:e_node1", "Email Address:member@example.org", "Telegram:@member"} << 3;
    QTest::newRow("rewarded in a named token")
        << 3 << 1 << "Processed"
        << "Reward：HLV  +3"
        << "2024-06-01" << QStringList{"Node ID:", "Email Address:", "Telegram:"} << 0;
    QTest::newRow("processed, no reward, a date that is none")
        << 0 << 1 << "Processed"
        << ""
        << "Invalid date" << QStringList{"Node ID:", "Email Address:", "Telegram:"} << 0;
}

void TestFeedbackHistory::rowExpandsAndCollapses() {
    QFETCH(int, filter);
    QFETCH(int, row);
    QFETCH(QString, label);
    QFETCH(QString, reward);
    QFETCH(QString, date);
    QFETCH(QStringList, details);
    QFETCH(int, pictures);
    serveList(_seed, filter);
    QTRY_VERIFY(find(QStringLiteral("feedbackArrow%1").arg(row)) != nullptr);
    const QString n = QString::number(row);
    QCOMPARE(QmlTree::text(_history.get(), QStringLiteral("feedbackState") + n), label);
    QVERIFY(!expanded(row));
    QCOMPARE(find(QStringLiteral("feedbackArrow") + n)->rotation(), 0.0);

    toggle(row);
    QTRY_VERIFY(expanded(row));
    QCOMPARE(find(QStringLiteral("feedbackArrow") + n)->rotation(), 180.0);
    QQuickItem *rewardLine = find(QStringLiteral("feedbackReward") + n);
    QCOMPARE(QmlTree::shown(rewardLine), !reward.isEmpty());
    if (!reward.isEmpty())
        QCOMPARE(rewardLine->property("text").toString(), reward);
    QCOMPARE(QmlTree::text(_history.get(), QStringLiteral("feedbackUpdated") + n),
             QStringLiteral("Update time：") + date);
    QCOMPARE(QmlTree::texts(find(QStringLiteral("feedbackDetails") + n)), details);
    QCOMPARE(imagesUnder(find(QStringLiteral("feedbackPics") + n)), pictures);
    // Only that row opened.
    for (int other = 0; find(QStringLiteral("feedbackArrow%1").arg(other)) != nullptr; ++other)
        QCOMPARE(expanded(other), other == row);

    toggle(row);
    QTRY_VERIFY(!expanded(row));
    QCOMPARE(find(QStringLiteral("feedbackArrow") + n)->rotation(), 0.0);
}

void TestFeedbackHistory::oddReplies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("shown"); // "seed": the list as it was
    QTest::addColumn<int>("pictures");      // of the first row, expanded
    const QByteArray wrongTypes =
        R"([7, "x", null, [], {"feedback_type": "3", "description": 5, "state": "2", "reward_type": null,
            "reward": {}, "updated_at": 7, "node_id": 1, "email": [], "telegram_id": true, "pics": 5}])";
    QTest::newRow("data null") << QByteArray(R"({"code":0,"data":null})") << 3 << QStringList{"seed"} << 0;
    QTest::newRow("refused") << QByteArray(R"({"code":1,"err":3001,"msg":"no"})") << 3 << QStringList{"seed"}
                             << 0;
    QTest::newRow("not JSON") << QByteArray("{\"code\":0,") << 3 << QStringList{"seed"} << 0;
    QTest::newRow("list missing") << QByteArray(R"({"code":0,"data":{}})") << 3 << QStringList{} << 0;
    QTest::newRow("list not a list") << QByteArray(R"({"code":0,"data":{"list":"many"}})") << 3
                                     << QStringList{} << 0;
    // Only the object is a record; "feedback_type" "3" is not 3, so it counts as a suggestion.
    QTest::newRow("records of wrong types")
        << (R"({"code":0,"data":{"list":)" + wrongTypes + "}}") << 0 << QStringList{""} << 0;
    QTest::newRow("pics not JSON")
        << QByteArray(
               R"({"code":0,"data":{"list":[{"feedback_type":3,"state":1,"description":"a","pics":"[not"}]}})")
        << 3 << QStringList{"a"} << 0;
    QTest::newRow("pics an object")
        << QByteArray(
               R"({"code":0,"data":{"list":[{"feedback_type":3,"state":1,"description":"b","pics":"{\"u\":1}"}]}})")
        << 3 << QStringList{"b"} << 0;
    QTest::newRow("pics with a number among them")
        << QByteArray(
               R"({"code":0,"data":{"list":[{"feedback_type":3,"state":1,"description":"c","pics":"[\"http://127.0.0.1:1/a.png\",5]"}]}})")
        << 3 << QStringList{"c"} << 1;
}

void TestFeedbackHistory::oddReplies() {
    QFETCH(QByteArray, body);
    QFETCH(int, filter);
    QFETCH(QStringList, shown);
    QFETCH(int, pictures);
    serveList(_seed, filter);
    QTRY_VERIFY(!descriptions().isEmpty());
    const QStringList before = descriptions();
    serve(body, filter);
    if (shown == QStringList{"seed"}) {
        // A reply that brings no list leaves the one shown.
        QCOMPARE(_logic->pageState()->bugList().size(), _seed.size());
        QTRY_COMPARE(descriptions(), before);
        return;
    }
    QTRY_COMPARE(descriptions(), shown);
    QCOMPARE(QmlTree::shown(find(QStringLiteral("feedbackNoHistory"))), shown.isEmpty());
    if (shown.isEmpty())
        return;
    toggle(0);
    QTRY_VERIFY(expanded(0));
    QCOMPARE(imagesUnder(find(QStringLiteral("feedbackPics0"))), pictures);
    QCOMPARE(QmlTree::text(_history.get(), QStringLiteral("feedbackState0")),
             filter == 0 ? QStringLiteral("Processed") : QStringLiteral("Pending"));
    if (filter == 0) {
        // Values of the wrong type show as nothing; the row stays whole.
        QVERIFY(!QmlTree::shown(find(QStringLiteral("feedbackReward0"))));
        QCOMPARE(QmlTree::text(_history.get(), QStringLiteral("feedbackUpdated0")),
                 QStringLiteral("Update time：Invalid date"));
        QCOMPARE(QmlTree::texts(find(QStringLiteral("feedbackDetails0"))),
                 QStringList({"Node ID:", "Email Address:", "Telegram:"}));
    }
}

QTEST_MAIN(TestFeedbackHistory)
#include "tst_feedback_history.moc"
