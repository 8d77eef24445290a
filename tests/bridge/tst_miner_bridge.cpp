// The reward model and the node-information poller: the month list's padding and windows, the
// epoch token, growth of today's reward, and the server calls against a local network.
#include "DevnetProcess.h"
#include "HttpProbe.h"
#include "RunTask.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "store/PreferencesHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests MinerInfo, which turns a server reply into income figures, the month list, the chart, the
// account fields and the epoch token, and MinerBridge, which polls a node-information URL, makes
// the account calls and grows today's reward on a tick. Each MinerInfo is built over the fixed
// clock kNow, so which days are padded, which fall in the chart and where midnight lies never
// depend on when the test runs. reply() wraps data in the success envelope with code 0. Counters
// registered through addListener check which topics an update announces, and how many times. The
// server tests start a DevnetProcess and set its answers through its /control paths before each
// call.
const QDateTime kNow(QDate(2026, 5, 10), QTime(13, 45));
// A plain function rather than a lambda, so MinerInfo's constructor can take its address as the
// clock.
QDateTime fixedNow() {
    return kNow;
}

// Code 0 marks success; failedReplyChangesNothing shows that a reply with another code is ignored.
QJsonObject reply(const QJsonObject &data) {
    return QJsonObject{{"code", 0}, {"data", data}};
}

// Month entries for the given days before kNow (0 = today), each worth its index + 1.
QJsonArray monthEntries(const QList<int> &daysBack) {
    // With kNow on 2026-05-10, daysBack {2, 0} gives {"k": "05-08", "v": 1} and {"k": "05-10",
    // "v": 2}, in the order the days were given.
    QJsonArray list;
    for (int i = 0; i < daysBack.size(); ++i)
        list.append(QJsonObject{{"k", kNow.addDays(-daysBack[i]).toString("MM-dd")}, {"v", double(i + 1)}});
    return list;
}

QStringList capturedLines;
void captureLine(QtMsgType, const QMessageLogContext &, const QString &message) {
    capturedLines << message;
}

// Blocking helper for the control endpoints: it waits up to ten seconds for the reply to finish
// and returns whatever has been read by then, which may be empty. The callers ignore the result.
QByteArray post(const QString &url, const QByteArray &body) {
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // nam is declared before r, so the reply is destroyed while its manager is still alive.
    std::unique_ptr<QNetworkReply> r(nam.post(request, body));
    QSignalSpy done(r.get(), &QNetworkReply::finished);
    done.wait(10000);
    return r->readAll();
}

} // namespace

class TestMinerBridge : public QObject {
    Q_OBJECT

private slots:
    void shortMonthIsPadded();
    void longMonthIsNotPadded();
    void sinceOnlyWhenItFits_data();
    void sinceOnlyWhenItFits();
    void epochToken();
    void accountNotifiesOnChange();
    void failedReplyChangesNothing();
    void growthOnlyWhileOnline();
    void noPollWithoutNodeId();
    void serverCalls();
    void unbindingOnTheNetworkIsShown_data();
    void unbindingOnTheNetworkIsShown();
};

void TestMinerBridge::shortMonthIsPadded() {
    MinerInfo info(&fixedNow);
    // 25 days of the last 30, lacking two of the last five (days 2 and 4 back).
    QList<int> days;
    for (int d = 29; d >= 0; --d)
        if (d != 2 && d != 4 && d != 20 && d != 21 && d != 22)
            days.append(d);
    // 30 days minus the five that were left out.
    QCOMPARE(days.size(), 25);
    info.updateFromJSON(reply({{"month_incomes", monthEntries(days)}}));
    // 25 server entries plus 2 padded days. Days 20 to 22 back are older than the last five, so
    // they stay missing.
    QCOMPARE(info.monthIncomes.size(), 27);
    // The two missing recent days come first, at 0, in front of the server's entries.
    QCOMPARE(info.monthIncomes[0].k, kNow.addDays(-4).toString("MM-dd"));
    QCOMPARE(info.monthIncomes[1].k, kNow.addDays(-2).toString("MM-dd"));
    QCOMPARE(info.monthIncomes[0].v, 0.0);
    // The chart is sorted by date, so the padded days take their places in it.
    QCOMPARE(info.chartIncomes.size(), 14);
    for (int i = 1; i < info.chartIncomes.size(); ++i)
        QVERIFY(info.chartIncomes[i - 1].k < info.chartIncomes[i].k);
}

// 32 entries, for days 31 back through today, worth 1 to 32. Today is therefore worth 32,
// yesterday 31, and the last seven days 26 to 32.
void TestMinerBridge::longMonthIsNotPadded() {
    MinerInfo info(&fixedNow);
    int incomeNotes = 0, chartNotes = 0;
    info.addListener("income", "t", [&] { ++incomeNotes; });
    info.addListener("incomeChart", "t", [&] { ++chartNotes; });
    QList<int> days;
    for (int d = 31; d >= 0; --d)
        days.append(d);
    // The reply's since value is returned to the caller, not stored in the fields checked here.
    const qint64 since = info.updateFromJSON(reply({{"month_incomes", monthEntries(days)}, {"since", 1234}}));
    QCOMPARE(since, qint64(1234));
    // More than 30 days is taken as it stands, with nothing padded.
    QCOMPARE(info.monthIncomes.size(), 32);
    QCOMPARE(info.chartIncomes.size(), 14);
    QCOMPARE(info.chartIncomes.last().v, 32.0);
    // Yesterday is the 13th of the 14 chart days; the week covers the last seven.
    QCOMPARE(info.yesterdayIncome, 31.0);
    QCOMPARE(info.weekIncome, 26.0 + 27 + 28 + 29 + 30 + 31 + 32);
    // The month sum covers all 32 entries: 1 + 2 + ... + 32 = 528.
    QCOMPARE(info.monthIncome, 32.0 * 33 / 2);
    // One update announces each topic once, however many fields changed.
    QCOMPARE(incomeNotes, 1);
    QCOMPARE(chartNotes, 1);
}

// since arrives as a JSON double. It is cut toward zero (12.75 gives 12), and any value outside
// qint64 gives 0.
void TestMinerBridge::sinceOnlyWhenItFits_data() {
    QTest::addColumn<double>("since");
    QTest::addColumn<qint64>("kept");
    QTest::newRow("seconds") << 1700000000.0 << qint64(1700000000);
    QTest::newRow("fraction cut") << 12.75 << qint64(12);
    QTest::newRow("1e300") << 1e300 << qint64(0);
    QTest::newRow("-1e300") << -1e300 << qint64(0);
    // 2^63 is exactly representable as a double and is one above the largest qint64, so it must
    // give 0 rather than wrap around.
    QTest::newRow("2^63") << 9223372036854775808.0 << qint64(0);
}

void TestMinerBridge::sinceOnlyWhenItFits() {
    QFETCH(double, since);
    QFETCH(qint64, kept);
    MinerInfo info(&fixedNow);
    QCOMPARE(info.updateFromJSON(reply({{"since", since}})), kept);
}

// The first token does not announce incomeChart. The next two replies each announce it once, and
// an empty token leaves the previous token in place.
void TestMinerBridge::epochToken() {
    MinerInfo info(&fixedNow);
    int chartNotes = 0;
    info.addListener("incomeChart", "t", [&] { ++chartNotes; });
    info.updateFromJSON(reply({{"epoch", QJsonObject{{"token", "QRX3"}}}}));
    QCOMPARE(chartNotes, 0);
    info.updateFromJSON(reply({{"epoch", QJsonObject{{"token", ""}}}}));
    QCOMPARE(chartNotes, 1);
    QCOMPARE(info.epochToken, QStringLiteral("QRX3"));
    info.updateFromJSON(reply({{"epoch", QJsonObject{{"token", "QRX4"}}}}));
    QCOMPARE(info.epochToken, QStringLiteral("QRX4"));
    QCOMPARE(chartNotes, 2);
}

void TestMinerBridge::accountNotifiesOnChange() {
    MinerInfo info(&fixedNow);
    int notes = 0;
    info.addListener("account", "t", [&] { ++notes; });
    const QJsonObject account{{"user_id", "ada"}, {"wallet_address", "hv1x"}, {"code", "C1"}};
    info.updateFromJSON(reply({{"account", account}}));
    // The same account again announces nothing, so listeners hear only of changes.
    info.updateFromJSON(reply({{"account", account}}));
    QCOMPARE(notes, 1);
    QCOMPARE(info.walletAddress, QStringLiteral("hv1x"));
}

void TestMinerBridge::failedReplyChangesNothing() {
    MinerInfo info(&fixedNow);
    info.todayIncome = 5;
    // With code 3 the update returns 0 and leaves todayIncome at the 5 set above.
    QCOMPARE(info.updateFromJSON(
                 QJsonObject{{"code", 3}, {"data", QJsonObject{{"income", QJsonObject{{"today", 9}}}}}}),
             qint64(0));
    QCOMPARE(info.todayIncome, 5.0);
    info.updateFromJSON(reply(
        {{"income", QJsonObject{{"today", 2}, {"total", 40}}}, {"info", QJsonObject{{"income_incr", 36}}}}));
    QCOMPARE(info.todayIncome, 2.0);
    QCOMPARE(info.totalIncome, 40.0);
    // The server's income_incr of 36 is stored as 0.1, so it is scaled rather than copied.
    QCOMPARE(info.incomeIncr, 0.1);
}

void TestMinerBridge::growthOnlyWhileOnline() {
    DaemonBridge daemon;
    QDateTime now = kNow;
    // The clock captures the local now by reference, so moving now further down moves the bridge's
    // clock.
    MinerBridge miner(&daemon, [&now] { return now; });
    miner.minerInfo.incomeIncr = 0.5;
    int notes = 0;
    miner.minerInfo.addListener("income", "t", [&] { ++notes; });
    miner.onIncomeTick(); // offline: no growth, still announced
    QCOMPARE(miner.minerInfo.todayIncome, 0.0);
    QCOMPARE(notes, 1);
    // After this state change the node counts as online, and each tick adds incomeIncr.
    daemon.nodeState().apply(false, true);
    miner.onIncomeTick();
    miner.onIncomeTick();
    QCOMPARE(miner.minerInfo.todayIncome, 1.0);
    // At local midnight today's reward starts again from 0.
    now = QDateTime(kNow.date().addDays(1), QTime(0, 0, 3));
    miner.onIncomeTick();
    QCOMPARE(miner.minerInfo.todayIncome, 0.5);
}

void TestMinerBridge::noPollWithoutNodeId() {
    // Built without a node id. pullInfo must return without finishing a poll.
    MinerBridge miner;
    miner.init(QString(), QString(), QString(), QUrl("http://127.0.0.1:9/nodeinfo"));
    QSignalSpy finished(&miner, &MinerBridge::pollFinished);
    runTask(miner.pullInfo());
    QCOMPARE(finished.count(), 0);
    // A fresh MinerInfo already holds 14 chart days without any reply.
    QCOMPARE(miner.minerInfo.chartIncomes.size(), 14);
}

void TestMinerBridge::serverCalls() {
    DevnetProcess devnet;
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    MinerBridge miner;
    miner.init(QStringLiteral("node-unknown"), QStringLiteral("area-1"), QStringLiteral("secret-token"),
               QUrl(devnet.base() + QStringLiteral("/nodeinfo")));

    // An identity code that was never issued, with characters that must stay inside the value.
    int code = 99;
    QString account = QStringLiteral("x");
    runTask(miner.getAccountInfo(QStringLiteral("nope&code=1"), [&](QString a, QString, int e) {
        account = a;
        code = e;
    }));
    // The server's error number reaches the callback unchanged, and the account is cleared from
    // its starting "x".
    QCOMPARE(code, 1026);
    QVERIFY(account.isEmpty());

    // A server failure becomes -2 for the caller, and stops the growth of today's reward.
    post(devnet.base() + QStringLiteral("/control/faults"),
         R"({"path":"/nodeinfo/query_code","status":500,"body":"down","count":1})");
    runTask(miner.getAccountInfo(QStringLiteral("C"), [&](QString, QString, int e) { code = e; }));
    QCOMPARE(code, -2);

    post(devnet.base() + QStringLiteral("/control/faults"),
         R"({"path":"/nodeinfo","status":502,"body":"x","count":1})");
    // Set to a nonzero value so the test can see the failed poll reset it to 0.
    miner.minerInfo.incomeIncr = 3;
    runTask(miner.pullInfo());
    QCOMPARE(miner.minerInfo.incomeIncr, 0.0);
    // A failed poll must still clear the pulling flag, or later polls could be held back.
    QVERIFY(!miner.isPulling());

    // 99 is a sentinel: a value other than 99 and 0 shows the callback ran and reported an error.
    int bound = 99;
    runTask(miner.bindingAccount(QStringLiteral("C"), QStringLiteral("00"), [&](int e) { bound = e; }));
    QVERIFY(bound != 0 && bound != 99);
}

void TestMinerBridge::unbindingOnTheNetworkIsShown_data() {
    // How the poll after the binding is answered: a fault rule on the poll's path, or none
    // when the network itself unbinds the node; and whether the answer says "unbound".
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<bool>("unbound");
    QTest::newRow("unbound by the network") << QByteArray() << true;
    // Answers with code 0 that have no account, or a null one, count as unbound. The rows below
    // carry errors, no answer or malformed data, and they must leave the earlier binding in place.
    QTest::newRow("answer without account")
        << QByteArray(R"({"path":"/nodeinfo","body":"{\"code\":0,\"data\":{\"since\":1}}"})") << true;
    QTest::newRow("account null")
        << QByteArray(R"({"path":"/nodeinfo","body":"{\"code\":0,\"data\":{\"account\":null}}"})") << true;
    QTest::newRow("server error") << QByteArray(R"({"path":"/nodeinfo","status":500,"body":"down"})")
                                  << false;
    QTest::newRow("refusal")
        << QByteArray(R"({"path":"/nodeinfo","body":"{\"code\":1,\"err\":1007,\"msg\":\"x\"}"})") << false;
    QTest::newRow("no answer") << QByteArray(R"({"path":"/nodeinfo","kind":"drop"})") << false;
    QTest::newRow("not json") << QByteArray(R"({"path":"/nodeinfo","body":"{\"code\":"})") << false;
    QTest::newRow("data a list") << QByteArray(R"({"path":"/nodeinfo","body":"{\"code\":0,\"data\":[1]}"})")
                                 << false;
    QTest::newRow("account a text")
        << QByteArray(R"({"path":"/nodeinfo","body":"{\"code\":0,\"data\":{\"account\":\"x\"}}"})") << false;
}

// Registers a node, issues a code and binds them on the devnet, then polls once to learn the
// account. Next it either unbinds the node on the network or installs the row's fault rule, and
// polls again. Finally it checks the account, the wallet, the code, the notifications and the
// stored userAddress.
void TestMinerBridge::unbindingOnTheNetworkIsShown() {
    QFETCH(QByteArray, rule);
    QFETCH(bool, unbound);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Preferences go into a temporary folder, so the stored userAddress belongs to this row only.
    PreferencesHelper::init(home.filePath(QStringLiteral("preferences.json")));
    // QVERIFY returns from the function on failure, so this destructor closes the preferences on
    // every exit path.
    struct Closer {
        ~Closer() { PreferencesHelper::close(); }
    } closer;
    DevnetProcess devnet;
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    // The devnet issues the node's id, area and token for a 64-character public key.
    const QJsonObject node = devnet
                                 .request("POST", QStringLiteral("/control/node"),
                                          R"({"public_key":")" + QByteArray(64, 'a') + R"("})")
                                 .json()["data"]
                                 .toObject();
    const QString nodeId = node["node_id"].toString();
    const QString code = devnet.request("POST", QStringLiteral("/control/codes"), "{}")
                             .json()["data"]
                             .toObject()["code"]
                             .toString();
    QVERIFY(devnet.control(QStringLiteral("/control/bind"),
                           QJsonDocument(QJsonObject{{"node_id", nodeId}, {"code", code}}).toJson()));

    // Bound: the poll names the account, and the binding remembered it.
    MinerBridge miner;
    miner.init(nodeId, node["area_id"].toString(), node["token"].toString(),
               QUrl(devnet.base() + QStringLiteral("/nodeinfo")));
    runTask(miner.pullInfo());
    const QString account = miner.minerInfo.account;
    QVERIFY(!account.isEmpty());
    QCOMPARE(miner.minerInfo.code, code);
    // The account is stored so the test can see whether the second poll removes it.
    runTask(PreferencesHelper::setString(QStringLiteral("userAddress"), account));

    if (rule.isEmpty())
        QVERIFY(devnet.control(QStringLiteral("/control/bind"),
                               QJsonDocument(QJsonObject{{"node_id", nodeId}, {"code", ""}}).toJson()));
    else
        QVERIFY(devnet.control(QStringLiteral("/control/faults"), rule));
    int notes = 0;
    // Registered after the first poll, so only the second poll's change is counted.
    miner.minerInfo.addListener("account", "t", [&] { ++notes; });
    runTask(miner.pullInfo());

    const QString shown = unbound ? QString() : account;
    QCOMPARE(miner.minerInfo.account, shown);
    QCOMPARE(miner.minerInfo.walletAddress.isEmpty(), unbound);
    QCOMPARE(miner.minerInfo.code, unbound ? QString() : code);
    QCOMPARE(notes, unbound ? 1 : 0);
    // What the command line's status falls back to: gone with the binding, kept otherwise.
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userAddress")).value_or(QString()), shown);
    // Closing and reopening from the same file shows the value was written to disk, not only kept
    // in memory.
    PreferencesHelper::close();
    PreferencesHelper::init(home.filePath(QStringLiteral("preferences.json")));
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userAddress")).value_or(QString()), shown);
}

QTEST_MAIN(TestMinerBridge)
#include "tst_miner_bridge.moc"
