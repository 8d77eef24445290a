// The bridge's reading of engine replies: a reply's code, message and data, whatever the text,
// and the typed result of each request read from the data.
#include "ScriptedEngine.h"
#include "bridge/EngineReply.h"
#include "bridge/EngineResults.h"

#include <QTest>

namespace {

// A typed result in a few words, so that a table row reads as what the caller sees.
QString describe(const QString &kind, const EngineReply &reply) {
    // An unreadable list is reported with its reason. A refused reply has no such reason and no
    // entries, so it describes as an empty text.
    if (kind == QLatin1String("locators")) {
        const LocatorsResult result = LocatorsResult::from(reply);
        if (!result.listError.isEmpty())
            return QStringLiteral("unreadable list: ") + result.listError;
        QStringList entries;
        for (const LocatorLatency &entry : result.locators)
            entries << QStringLiteral("%1 %2").arg(entry.locator).arg(entry.timeout);
        return entries.join(QStringLiteral(", "));
    }
    if (kind == QLatin1String("freeUp")) {
        const FreeUpState state = FreeUpState::from(reply);
        // state.ok() chooses "ok" or "refused". nextTime is printed even when refused, which shows
        // its fallback of 0.
        return QStringLiteral("%1 next %2").arg(state.ok() ? "ok" : "refused").arg(state.nextTime);
    }
    if (kind == QLatin1String("progress")) {
        const DownloadProgress progress = DownloadProgress::from(reply);
        // trimmed() removes the trailing space left when the error is empty, so "downloading
        // 50/200 " becomes "downloading 50/200".
        return QStringLiteral("%1 %2/%3 %4")
            .arg(progress.status)
            .arg(progress.doneSize)
            .arg(progress.totalSize)
            .arg(progress.error)
            .trimmed();
    }
    // Every other kind, here "sign", is read as a signature. A refused reply gives an empty
    // signature.
    return SignResult::from(reply).signature;
}

} // namespace

// Two table-driven cases: one on decoding the reply envelope, one on the typed results built from
// a decoded reply.
class TestEngineReply : public QObject {
    Q_OBJECT

private slots:
    void decodeReplies_data();
    void decodeReplies();
    void typedResults_data();
    void typedResults();
};

void TestEngineReply::decodeReplies_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("data");

    const QString unreadable = QStringLiteral("unreadable");
    // ScriptedEngine::ok wraps the data in a reply with code 0, and its message is expected to
    // decode as "success".
    QTest::newRow("success with data") << ScriptedEngine::ok(QStringLiteral(R"({"a":1})")) << true << 0
                                       << QStringLiteral("success") << QStringLiteral(R"({"a":1})");
    QTest::newRow("failure code") << ScriptedEngine::fail(-980, QStringLiteral("daemon already started"))
                                  << true << -980 << QStringLiteral("daemon already started") << QString();
    // Data that is not JSON is kept as its raw text and does not make the reply unreadable.
    QTest::newRow("data not JSON") << ScriptedEngine::ok(QStringLiteral("nope")) << true << 0
                                   << QStringLiteral("success") << QStringLiteral("nope");
    // When data is given as a JSON object in place, it comes back as its compact JSON text.
    QTest::newRow("data given in place")
        << QStringLiteral(R"({"code":0,"msg":"m","data":{"b":[1,2]}})") << true << 0 << QStringLiteral("m")
        << QStringLiteral(R"({"b":[1,2]})");
    // A reply with only a numeric code is readable, with an empty message and empty data.
    QTest::newRow("no data") << QStringLiteral(R"({"code":-982})") << true << -982 << QString() << QString();
    // Whatever is not an object with a numeric code is the channel's "unreadable", its text the message.
    for (const QString &text :
         {QStringLiteral("<html>"), QString(), QStringLiteral("[0]"), QStringLiteral(R"({"msg":"no code"})"),
          QStringLiteral(R"({"code":"0","msg":""})"), QStringLiteral(R"({"code":0,"msg":"cut)")})
        QTest::newRow(qPrintable(unreadable + QLatin1Char(' ') + text))
            << text << false << -996 << text << QString();
}

void TestEngineReply::decodeReplies() {
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(QString, data);

    // decode takes any text and never throws; these rows check what each field holds afterwards.
    const EngineReply reply = EngineReply::decode(text);
    QCOMPARE(reply.readable, readable);
    QCOMPARE(reply.code, code);
    QCOMPARE(reply.msg, msg);
    QCOMPARE(reply.data, data);
    // The raw input is kept unchanged in every row, readable or not.
    QCOMPARE(reply.text, text);
    // ok() needs both a readable reply and code 0. An unreadable reply carries -996, so it would
    // not pass anyway.
    QCOMPARE(reply.ok(), readable && code == 0);
}

void TestEngineReply::typedResults_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected");

    // Wraps a data text in a successful reply, so each row shows only the data under test.
    auto ok = [](const char *data) { return ScriptedEngine::ok(QString::fromUtf8(data)); };
    QTest::newRow("locators") << "locators"
                              << ok(R"([{"locator":"a","timeout":20},{"locator":"b","timeout":9999}])")
                              << "a 20, b 9999";
    // A refused reply yields neither entries nor a list error, so it describes as empty.
    QTest::newRow("locators refused")
        << "locators" << ScriptedEngine::fail(-984, QStringLiteral("no list")) << "";
    QTest::newRow("locators not a list")
        << "locators" << ok(R"({"locator":"a"})") << "unreadable list: the data is not a list";
    QTest::newRow("locator without timeout")
        << "locators" << ok(R"([{"locator":"a","timeout":20},{"locator":"b"}])")
        << "unreadable list: an entry without locator or timeout";
    // A fractional timeout counts as missing, which makes the whole list unreadable and not just
    // that entry.
    QTest::newRow("locator timeout not whole") << "locators" << ok(R"([{"locator":"a","timeout":2.5}])")
                                               << "unreadable list: an entry without locator or timeout";
    QTest::newRow("free-up allowed") << "freeUp" << ok(R"({"nextTime":1700000000})") << "ok next 1700000000";
    // A nextTime that does not fit falls back to 0, but the reply is still "ok" because ok follows
    // the reply's code.
    QTest::newRow("free-up time out of range") << "freeUp" << ok(R"({"nextTime":1e300})") << "ok next 0";
    // Data that is not JSON also gives 0 while the reply stays "ok".
    QTest::newRow("free-up data not JSON") << "freeUp" << ok("nope") << "ok next 0";
    QTest::newRow("free-up refused") << "freeUp" << ScriptedEngine::fail(-983, QStringLiteral("wait"))
                                     << "refused next 0";
    QTest::newRow("download running")
        << "progress" << ok(R"({"total_size":200,"done_size":50,"status":"downloading"})")
        << "downloading 50/200";
    QTest::newRow("download total unknown yet")
        << "progress" << ok(R"({"done_size":0,"status":"downloading"})") << "downloading 0/0";
    // The data arrives as a string holding JSON, and the error text is taken from the reply's
    // message even though the code is 0.
    QTest::newRow("download failed") << "progress"
                                     << QStringLiteral(
                                            R"({"code":0,"msg":"download failed: no route","data":)"
                                            R"("{\"total_size\":9,\"done_size\":1,\"status\":\"failed\"}"})")
                                     << "failed 1/9 download failed: no route";
    // A progress without a status counts as failed and gets its own error text, while the total it
    // did give is kept.
    QTest::newRow("download without status")
        << "progress" << ok(R"({"total_size":9})") << "failed 0/9 the progress names no status";
    // A refused reply counts as a failed download with zero sizes, and the engine's message
    // becomes the error.
    QTest::newRow("download unknown")
        << "progress" << ScriptedEngine::fail(-988, QStringLiteral("no download of /x"))
        << "failed 0/0 no download of /x";
    QTest::newRow("signature") << "sign" << ok(R"({"signature":"ab12"})") << "ab12";
    QTest::newRow("signature refused")
        << "sign" << ScriptedEngine::fail(-990, QStringLiteral("no key")) << "";
}

void TestEngineReply::typedResults() {
    QFETCH(QString, kind);
    QFETCH(QString, reply);
    QFETCH(QString, expected);
    QCOMPARE(describe(kind, EngineReply::decode(reply)), expected);
}

QTEST_GUILESS_MAIN(TestEngineReply)
#include "tst_engine_reply.moc"
