// The devnet's fault injection: every kind of failure the client's tests provoke.
#include "DevnetProcess.h"
#include "HttpProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Each test installs fault rules through the devnet's control route, then probes a route with
// HttpProbe and checks what comes back. The devnet is started once for the whole class, and
// cleanup removes every rule after each test function and data row, so no rule leaks into the
// next.
class TstDevnetFaults : public QObject {
    Q_OBJECT

private:
    DevnetProcess _devnet;
    HttpProbe _http;
    // Most tests fault this route. With no rule on it, a GET answers with code 0, as
    // countAndMethod and delayedStillAnswers check.
    const QString _path = QStringLiteral("/rest/api/v1/url/discord");

    QString url(const QString &path) const { return _devnet.base() + path; }
    // Posts the rule as JSON and returns the reply's "code", which is 0 when the rule was taken.
    // It returns -1 when the reply carries no numeric code, so a rejected install fails the
    // caller's comparison with 0.
    int addRule(const QJsonObject &rule) {
        const auto reply = _http.send("POST", url("/control/faults"), QJsonDocument(rule).toJson());
        return reply.json()["code"].toInt(-1);
    }

private slots:
    void initTestCase() { QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText())); }
    // Rules outlive a request whenever they have no count, so without this a rule would also fault
    // later tests.
    void cleanup() { _http.send("DELETE", url("/control/faults"), {}); }

    void reply_data() {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // When the rule gives no content type, the answer is labelled text/plain; charset=utf-8.
        // The "data null" row shows this even for a JSON-looking body. When the rule gives no
        // status, the answer is 200.
        QTest::newRow("500 text") << QJsonObject{{"status", 500}, {"body", "internal trouble"}} << 500
                                  << QByteArray("internal trouble")
                                  << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("404 text") << QJsonObject{{"status", 404}, {"body", "not here"}} << 404
                                  << QByteArray("not here") << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("malformed") << QJsonObject{{"body", "{\"code\":"},
                                                  {"content_type", "application/json"}}
                                   << 200 << QByteArray("{\"code\":") << QByteArray("application/json");
        QTest::newRow("list") << QJsonObject{{"body", "[1,2]"}, {"content_type", "application/json"}} << 200
                              << QByteArray("[1,2]") << QByteArray("application/json");
        QTest::newRow("data null") << QJsonObject{{"body", "{\"code\":0,\"data\":null}"}} << 200
                                   << QByteArray("{\"code\":0,\"data\":null}")
                                   << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("wrong type") << QJsonObject{{"body", "<html>hi</html>"}, {"content_type", "text/html"}}
                                    << 200 << QByteArray("<html>hi</html>") << QByteArray("text/html");
    }
    void reply() {
        QFETCH(QJsonObject, rule);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        // The rows carry no path, so every row targets the same route.
        rule["path"] = _path;
        QCOMPARE(addRule(rule), 0);
        const auto r = _http.get(url(_path));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, body);
        QCOMPARE(r.contentType, contentType);
    }

    void countAndMethod() {
        // With "count" 2, the rule answers the first two requests with 503, and the third reaches
        // the real route and gets code 0.
        QCOMPARE(addRule({{"path", _path}, {"status", 503}, {"count", 2}}), 0);
        QCOMPARE(_http.get(url(_path)).status, 503);
        QCOMPARE(_http.get(url(_path)).status, 503);
        QCOMPARE(_http.get(url(_path)).json()["code"].toInt(-1), 0);
        // This rule only applies to POST on /nodeinfo. Afterwards _path answers 200 again. The
        // list shows one rule, so the spent 503 rule was removed rather than kept.
        QCOMPARE(addRule({{"path", "/nodeinfo"}, {"method", "POST"}, {"status", 502}}), 0);
        QCOMPARE(_http.send("POST", url("/nodeinfo"), "{}").status, 502);
        QCOMPARE(_http.get(url(_path)).status, 200);
        const auto list = _http.get(url("/control/faults")).json()["data"].toObject()["list"].toArray();
        QCOMPARE(list.size(), 1);
    }

    void header() {
        // A rule in the X-Devnet-Fault header shapes only that request and installs nothing. A
        // header that is not JSON gets a 400, and an unknown "kind" is refused at install with a
        // 400 too.
        const auto r = _http.get(url("/ip/1"), {{"X-Devnet-Fault", R"({"status":403,"body":"no"})"}});
        QCOMPARE(r.status, 403);
        QCOMPARE(r.body, QByteArray("no"));
        QCOMPARE(_http.get(url("/ip/1"), {{"X-Devnet-Fault", "not json"}}).status, 400);
        QCOMPARE(_http.send("POST", url("/control/faults"), R"({"path":"/x","kind":"explode"})").status, 400);
    }

    void dropped() {
        // A dropped connection yields no HTTP answer, so the probe reports a network error instead
        // of a status.
        QCOMPARE(addRule({{"path", _path}, {"kind", "drop"}}), 0);
        const auto r = _http.get(url(_path));
        QVERIFY(r.error != QNetworkReply::NoError);
    }

    void hangEndsInClientTimeout() {
        // The 300 ms client timeout ends the wait long before the 10 s hang does. The probe's
        // abort shows up as OperationCanceledError.
        QCOMPARE(addRule({{"path", _path}, {"kind", "hang"}, {"delay_ms", 10000}}), 0);
        const auto r = _http.get(url(_path), {}, 300);
        QCOMPARE(r.error, QNetworkReply::OperationCanceledError);
    }

    void delayedStillAnswers() {
        // Passthrough hands the request to the real route after the delay, so the answer is late
        // but intact.
        QCOMPARE(addRule({{"path", _path}, {"kind", "passthrough"}, {"delay_ms", 200}}), 0);
        QCOMPARE(_http.get(url(_path)).json()["code"].toInt(-1), 0);
    }

    void hugeBodyIsStreamed_data() {
        QTest::addColumn<bool>("noLength");
        QTest::newRow("declared") << false;
        QTest::newRow("chunked") << true;
    }
    void hugeBodyIsStreamed() {
        QFETCH(bool, noLength);
        // This is 20 MiB. "declared" expects a Content-Length equal to the size. "chunked" sends
        // none, which the probe reports as -1.
        const qint64 size = 20 * 1024 * 1024;
        QCOMPARE(addRule({{"path", _path}, {"kind", "huge"}, {"size", size}, {"no_length", noLength}}), 0);
        const auto r = _http.get(url(_path), {}, 60000);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.size(), size);
        QCOMPARE(r.body.left(1), QByteArray("["));
        QCOMPARE(r.body.at(7), ',');
        QCOMPARE(r.contentLength, noLength ? -1 : size);
    }

    void charset_data() {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // The rule's body is the same text in every row. "latin1" re-encodes it, so the two-byte
        // UTF-8 é becomes the single byte 0xE9 and the label becomes iso-8859-1. "none" keeps the
        // UTF-8 bytes but drops the charset parameter.
        const QByteArray text = "{\"msg\":\"caf\xc3\xa9\"}";
        QTest::newRow("latin1") << "latin1" << QByteArray("application/json; charset=iso-8859-1")
                                << QByteArray("{\"msg\":\"caf\xe9\"}");
        QTest::newRow("none") << "none" << QByteArray("application/json") << text;
        QTest::newRow("utf-8") << "utf-8" << QByteArray("application/json; charset=utf-8") << text;
    }
    void charset() {
        QFETCH(QString, charset);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QCOMPARE(addRule({{"path", _path},
                          {"body", QString::fromUtf8("{\"msg\":\"café\"}")},
                          {"content_type", "application/json; charset=utf-8"},
                          {"charset", charset}}),
                 0);
        const auto r = _http.get(url(_path));
        QCOMPARE(r.contentType, contentType);
        QCOMPARE(r.body, body);
    }

    void passthroughCharsetOfRealAnswer() {
        // A header passthrough can also re-encode a real route's answer: the label changes while
        // the reply still starts with code 0.
        const auto r =
            _http.get(url("/rest/api/v2/app_version?platform=windows"),
                      {{"Lang", "cn"}, {"X-Devnet-Fault", R"({"kind":"passthrough","charset":"latin1"})"}});
        QCOMPARE(r.contentType, QByteArray("application/json; charset=iso-8859-1"));
        QVERIFY(r.body.startsWith("{\"code\":0"));
    }

    void chunkedReplies_data() {
        QTest::addColumn<bool>("noLength");
        QTest::newRow("two chunks, length declared") << false;
        QTest::newRow("no length") << true;
    }
    void chunkedReplies() {
        QFETCH(bool, noLength);
        // A 200-byte body is sent in two chunks. Content-Length is 200 when declared and -1 with
        // "no_length", while the body arrives whole either way.
        const QByteArray body(200, 'x');
        QCOMPARE(addRule({{"path", "/rest/api/v1/user/upload"},
                          {"body", QString::fromLatin1(body)},
                          {"chunks", 2},
                          {"no_length", noLength}}),
                 0);
        const auto r = _http.send("POST", url("/rest/api/v1/user/upload"), "x");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, body);
        QCOMPARE(r.contentLength, noLength ? -1 : 200);
    }

    // Stored content is streamed, not held as a body: a passthrough fault cuts that stream.
    void chunkedContent_data() {
        QTest::addColumn<bool>("noLength");
        QTest::addColumn<QByteArray>("range");
        QTest::newRow("three chunks, length declared") << false << QByteArray();
        QTest::newRow("three chunks, no length") << true << QByteArray();
        QTest::newRow("three chunks of a range") << false << QByteArray("bytes=1000-200999");
    }
    void chunkedContent() {
        QFETCH(bool, noLength);
        QFETCH(QByteArray, range);
        // The first catalogue item is served under access point hk-1. The plain fetch gives the
        // reference bytes, status 200, or 206 when a Range is asked for.
        const QJsonObject item = _http.get(url("/control/state"))
                                     .json()["data"]
                                     .toObject()["catalogue"]
                                     .toArray()
                                     .first()
                                     .toObject();
        const QString path = QStringLiteral("/ap/hk-1/content/") + item["cid"].toString();
        HttpProbe::Headers headers;
        if (!range.isEmpty())
            headers.append({"Range", range});
        const auto plain = _http.get(url(path), headers);
        QCOMPARE(plain.status, range.isEmpty() ? 200 : 206);
        QVERIFY(plain.body.size() > 0);

        // This fault is appended after any Range header, so the shaped request asks for the same
        // bytes as the plain one. The two answers must then agree on status, bytes and declared
        // length.
        const QJsonObject fault{{"kind", "passthrough"}, {"chunks", 3}, {"no_length", noLength}};
        headers.append({"X-Devnet-Fault", QJsonDocument(fault).toJson(QJsonDocument::Compact)});
        const auto shaped = _http.get(url(path), headers);
        QCOMPARE(shaped.error, QNetworkReply::NoError);
        QCOMPARE(shaped.status, plain.status);
        QCOMPARE(shaped.body.size(), plain.body.size());
        QVERIFY(shaped.body == plain.body);
        QCOMPARE(shaped.contentLength, noLength ? -1 : plain.contentLength);
    }

    // What a download test asks of the content route: an error, a stall, or other bytes of the
    // same length. A rule's path may name every item of every access point with "*".
    void contentRoute_data() {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("status"); // 0: the client gives up waiting
        QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", "trouble"}} << 500;
        QTest::newRow("stall") << QJsonObject{{"kind", "hang"}, {"delay_ms", 10000}} << 0;
        QTest::newRow("wrong bytes") << QJsonObject{{"kind", "corrupt"}} << 200;
        QTest::newRow("wrong bytes, chunked") << QJsonObject{{"kind", "corrupt"}, {"chunks", 3}} << 200;
    }
    void contentRoute() {
        QFETCH(QJsonObject, rule);
        QFETCH(int, status);
        const QString cid = _http.get(url("/control/state"))
                                .json()["data"]
                                .toObject()["catalogue"]
                                .toArray()
                                .at(1)
                                .toObject()["cid"]
                                .toString();
        const QString path = "/ap/fra-1/content/" + cid;
        const auto plain = _http.get(url(path));
        QCOMPARE(plain.status, 200);
        rule["path"] = QStringLiteral("/ap/*/content/*");
        rule["count"] = 1;
        QCOMPARE(addRule(rule), 0);
        // Status 0 marks the stall row, where a 300 ms timeout ends the 10 s hang. The other rows
        // get 15 s to finish.
        const auto faulted = _http.get(url(path), {}, status == 0 ? 300 : 15000);
        if (status == 0) {
            QCOMPARE(faulted.error, QNetworkReply::OperationCanceledError);
        } else {
            QCOMPARE(faulted.status, status);
        }
        // "corrupt" keeps the length and replaces each byte with its bitwise complement. For
        // example, 0x41 comes back as 0xBE, with or without chunks.
        if (rule["kind"] == "corrupt") {
            QCOMPARE(faulted.body.size(), plain.body.size());
            for (qsizetype i = 0; i < plain.body.size(); ++i)
                QVERIFY(char(~plain.body[i]) == faulted.body[i]);
        }
        // The rule served its one request: the next one gets the item itself.
        QVERIFY(_http.get(url(path)).body == plain.body);
    }

    void controlIsNeverFaulted() {
        // Even a rule on "*" leaves the control routes answering 200, which is what lets cleanup's
        // DELETE always remove it.
        QCOMPARE(addRule({{"path", "*"}, {"status", 500}}), 0);
        QCOMPARE(_http.get(url("/ip/3")).status, 500);
        QCOMPARE(_http.get(url("/control/faults")).status, 200);
    }

    void cleanupTestCase() { _devnet.stop(); }
};

QTEST_GUILESS_MAIN(TstDevnetFaults)
#include "tst_devnet_faults.moc"
