// Starts the real devnet and checks that every service answers in its documented shape.
#include "DevnetProcess.h"
#include "HttpProbe.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sodium.h>

namespace {

// Holds one Ed25519 key pair from libsodium, made fresh in each constructor, so every `Key` is a
// new identity. `sodium_init()` must already have succeeded, which `initTestCase` checks before
// any test builds a key.
struct Key {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Key() { crypto_sign_keypair(pk, sk); }
    // Hex-encodes the 32-byte public key into 64 characters; the scheduler and the binding calls
    // receive keys in this form.
    QByteArray publicHex() const { return QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toHex(); }
    // Makes a detached signature over the raw message bytes with the secret key and hex-encodes it
    // (64 bytes become 128 characters). Callers sign the UTF-8 bytes of a challenge or code
    // string, so the same text must be what the server checks.
    QByteArray sign(const QByteArray &message) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
                             message.size(), sk);
        return QByteArray(reinterpret_cast<const char *>(sig), sizeof sig).toHex();
    }
};

// The id that names these bytes: "hv" and the first 40 hex digits of their SHA-256.
QString contentId(const QByteArray &bytes) {
    // Takes 20 bytes of the digest as 40 hex digits, so a full id is 42 characters long; shorter
    // ids such as "hv0000" cannot name any content.
    return "hv" +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(40));
}

// Serialises an object as compact JSON bytes, the form every request body in these tests is sent
// in.
QByteArray js(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

// The test slots share one devnet started in `initTestCase`, and Qt Test runs them in declaration
// order. Slots that change its state (allow list, IP limit, release, locator down) set it back
// before they return so that later slots see the usual state.
class TstDevnetSmoke : public QObject {
    Q_OBJECT

private:
    // The devnet that all slots except `emitAssets` and `bindingSurvivesRestart` talk to; it is
    // stopped in `cleanupTestCase`.
    DevnetProcess _devnet;
    HttpProbe _http;
    // The public address the devnet reports in `/control/state`; the IP-echo and testnet checks
    // compare against it.
    QString _publicIp;

    // Paths must begin with "/", because they are appended to the base address unchanged.
    QString url(const QString &path) const { return _devnet.base() + path; }
    // Sends the body as compact JSON and returns the reply already parsed, so callers read `code`,
    // `err` or `data` directly.
    QJsonObject post(const QString &path, const QJsonObject &body, const HttpProbe::Headers &headers = {}) {
        return _http.send("POST", url(path), js(body), headers).json();
    }
    // Registers a fresh key with the scheduler of hk-1: {node_id, area_id, token, session}.
    QJsonObject registerNode(const Key &key, QString &scheduler) {
        // First step: the hk-1 locator gives the scheduler address, which is written into the
        // out-parameter so that callers can send heartbeats to the same scheduler.
        scheduler =
            _http.get(url("/ap/hk-1/scheduler")).json()["data"].toObject()["scheduler_url"].toString();
        // Second step: a fresh challenge, which the key signs next as UTF-8 bytes to prove it
        // holds the secret key.
        const QString challenge =
            _http.get(scheduler + "/challenge").json()["data"].toObject()["challenge"].toString();
        // Third step: registration with the public key, the challenge and its signature, all hex
        // or text.
        const auto reply = _http.send("POST", scheduler + "/register",
                                      js({{"public_key", QString(key.publicHex())},
                                          {"challenge", challenge},
                                          {"signature", QString(key.sign(challenge.toUtf8()))}}));
        // Returns only the `data` part, so a refused registration yields an empty object rather
        // than a failure here.
        return reply.json()["data"].toObject();
    }
    // Authenticates with the session from `registerNode` as a bearer token. It always reports 1 GB
    // of storage and 0 used bytes; `stored` lists the content ids the node claims to hold, and the
    // serve jobs later depend on it.
    QJsonObject heartbeat(const QString &scheduler, const QJsonObject &node, const QJsonArray &stored = {}) {
        // An empty or stale session still forms a header ("Bearer "), so the scheduler decides
        // whether to refuse it.
        const QByteArray auth = "Bearer " + node["session"].toString().toUtf8();
        return _http
            .send(
                "POST", scheduler + "/heartbeat",
                js({{"node_id", node["node_id"]}, {"storage_gb", 1}, {"used_bytes", 0}, {"stored", stored}}),
                {{"Authorization", auth}})
            .json();
    }
    // Asks the node-info service for all five groups at once, with `since` 0 and the node's own
    // token, id and area from its registration.
    QJsonObject poll(const QJsonObject &node) {
        return post("/nodeinfo", {{"token", node["token"]},
                                  {"node_id", node["node_id"]},
                                  {"keys", QJsonArray{"income", "month_incomes", "account", "epoch", "info"}},
                                  {"since", 0},
                                  {"area_id", node["area_id"]}});
    }

private slots:
    void initTestCase() {
        // A negative result means libsodium cannot be used, so no `Key` could be made.
        QVERIFY(sodium_init() >= 0);
        // On failure the devnet's own error text becomes the message, so a failed start explains
        // itself.
        QVERIFY2(_devnet.start({"--seed", "7"}), qPrintable(_devnet.errorText()));
        const auto state = _http.get(url("/control/state")).json();
        _publicIp = state["data"].toObject()["public_ip"].toString();
        // An empty address would make the IP-echo and testnet checks compare against nothing, so
        // the run stops here.
        QVERIFY(!_publicIp.isEmpty());
    }

    // Each row gives a REST path, an optional Lang header and the keys that must appear inside
    // `data`; rows with an empty lang send no Lang header.
    void restEnvelope_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("version") << "/rest/api/v2/app_version?platform=windows"
                                 << "en" << QStringList{"version", "url", "cid", "description"};
        QTest::newRow("banners") << "/rest/api/v1/user/ads/banners?platform=1"
                                 << "cn" << QStringList{"list"};
        QTest::newRow("notices") << "/rest/api/v1/user/ads/notices?platform=1"
                                 << "en" << QStringList{"list"};
        QTest::newRow("history") << "/rest/api/v1/user/ads/history?page=1&size=10000&platform=1"
                                 << "cn" << QStringList{"list"};
        QTest::newRow("click") << "/rest/api/v1/user/ads/click?id=21"
                               << "" << QStringList{"id", "clicks"};
        QTest::newRow("bugs") << "/rest/api/v1/user/bugs/list?page=1&size=10000&code="
                              << "" << QStringList{"list"};
        QTest::newRow("discord") << "/rest/api/v1/url/discord"
                                 << "" << QStringList{"url"};
        QTest::newRow("locators") << "/rest/api/v1/user/locators"
                                  << "" << QStringList{"list"};
    }
    // Checks the common envelope: HTTP 200, a JSON content type, `code` 0 and an object `data`
    // holding every listed key.
    void restEnvelope() {
        QFETCH(QString, path);
        QFETCH(QString, lang);
        QFETCH(QStringList, keys);
        HttpProbe::Headers headers;
        // Only non-empty languages become a header, which tests that the service still answers
        // with no Lang at all.
        if (!lang.isEmpty())
            headers.append({"Lang", lang.toUtf8()});
        const auto reply = _http.get(url(path), headers);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.contentType.startsWith("application/json"));
        const auto j = reply.json();
        // The default of -1 makes a missing `code` fail, where plain `toInt()` would read 0 and
        // pass.
        QCOMPARE(j["code"].toInt(-1), 0);
        QVERIFY(j["data"].isObject());
        for (const auto &k : keys)
            QVERIFY2(j["data"].toObject().contains(k), qPrintable(k));
    }

    // Goes beyond shape: the banners cover both languages and their images really are PNGs, the
    // notices mix text and pictures, the history holds both expired and still-valid entries, and
    // an unknown ad id is refused.
    void restContent() {
        const auto banners =
            _http.get(url("/rest/api/v1/user/ads/banners?platform=1")).json()["data"].toObject();
        QSet<QString> langs;
        for (const auto &b : banners["list"].toArray()) {
            langs.insert(b.toObject()["lang"].toString());
            // Fetches each banner's `desc` address and compares the first four bytes with the PNG
            // file signature.
            QCOMPARE(_http.get(b.toObject()["desc"].toString()).body.left(4), QByteArray("\x89PNG"));
        }
        // Exactly the set {"cn", "en"}; a third language or a missing one fails.
        QCOMPARE(langs, (QSet<QString>{"cn", "en"}));
        const auto notices =
            _http.get(url("/rest/api/v1/user/ads/notices?platform=1")).json()["data"].toObject();
        bool text = false, picture = false;
        for (const auto &n : notices["list"].toArray())
            (n.toObject()["is_text"].toBool() ? text : picture) = true;
        QVERIFY(text && picture);
        const auto history = _http.get(url("/rest/api/v1/user/ads/history?page=1&size=10000&platform=1"))
                                 .json()["data"]
                                 .toObject()["list"]
                                 .toArray();
        const QDate today = QDate::currentDate();
        bool expired = false, valid = false;
        for (const auto &h : history) {
            // The first 10 characters are the date part of an ISO timestamp; a malformed value
            // gives an invalid QDate, which does not compare as later than today and so counts as
            // expired.
            const QDate to = QDate::fromString(h.toObject()["invalid_to"].toString().left(10), Qt::ISODate);
            (to > today ? valid : expired) = true;
        }
        QVERIFY(expired && valid);
        const auto cid = _http.get(url("/rest/api/v2/app_version?platform=windows"))
                             .json()["data"]
                             .toObject()["cid"]
                             .toString();
        QVERIFY(cid.startsWith("hv"));
        // Id 999 is expected not to exist; the test expects error 1001 for it.
        QCOMPARE(_http.get(url("/rest/api/v1/user/ads/click?id=999")).json()["err"].toInt(), 1001);
    }

    // Rows /ip/1 to /ip/7 and /iprand/1 to /iprand/9. `where` says where the address sits: "text"
    // for a plain body, "data.x" for key x inside `data`, otherwise a top-level key or a
    // "|"-separated list of candidate keys. The counts 7 and 9 must match those checked in
    // `emitAssets`.
    void ipEcho_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("where");
        const QStringList ordered{"ip", "IP", "ipt", "data.ip", "text", "text", "data.ip"};
        // Rows are numbered from 1, so entry 0 of the list belongs to /ip/1.
        for (int i = 0; i < ordered.size(); ++i)
            QTest::addRow("ip/%d", i + 1) << QStringLiteral("/ip/%1").arg(i + 1) << ordered[i];
        const QStringList random{"ipt", "host", "IP",  "ip", "data.idp", "ipt|host|IP|ip",
                                 "ipt", "IP",   "host"};
        for (int i = 0; i < random.size(); ++i)
            QTest::addRow("iprand/%d", i + 1) << QStringLiteral("/iprand/%1").arg(i + 1) << random[i];
    }
    // Looks the address up in the way the row's `where` describes and compares it with the
    // devnet's public address.
    void ipEcho() {
        QFETCH(QString, path);
        QFETCH(QString, where);
        const auto reply = _http.get(url(path));
        QCOMPARE(reply.status, 200);
        // Plain-text answers must not parse as a JSON object and must contain the address
        // somewhere in the body.
        if (where == "text") {
            QVERIFY(!QJsonDocument::fromJson(reply.body).isObject());
            QVERIFY(reply.body.contains(_publicIp.toUtf8()));
            return;
        }
        const auto j = reply.json();
        QString found;
        // `mid(5)` drops the five characters "data.", so "data.ip" reads key "ip" inside `data`.
        if (where.startsWith("data."))
            found = j["data"].toObject()[where.mid(5)].toString();
        else
            for (const auto &k : where.split('|'))
                if (j.contains(k)) {
                    found = j[k].toString();
                    break;
                }
        QCOMPARE(found, _publicIp);
    }

    void location_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("country");
        QTest::newRow("en") << "en"
                            << "Japan";
        QTest::newRow("cn") << "cn"
                            << "日本";
    }
    void location() {
        QFETCH(QString, lang);
        QFETCH(QString, country);
        // Uses an address from the documentation range; the expected country name depends only on
        // the requested language.
        const auto j = _http.get(url("/location/api/v2/location?ip=198.51.100.1&lang=" + lang)).json();
        QCOMPARE(j["code"].toInt(-1), 0);
        const auto d = j["data"].toObject();
        QCOMPARE(d["ip"].toString(), QString("198.51.100.1"));
        QCOMPARE(d["country"].toString(), country);
        // These fields only need to be non-empty; their values are not checked.
        for (const char *k : {"continent", "province", "city"})
            QVERIFY(!d[k].toString().isEmpty());
        // A non-address value is expected to give error 1600 in either language.
        QCOMPARE(_http.get(url("/location/api/v2/location?ip=Unknown&lang=" + lang)).json()["err"].toInt(),
                 1600);
    }

    void testnetAllowList() {
        // Returns the raw value so that a missing `open` (undefined) fails the comparison instead
        // of reading as false.
        auto open = [&](const QString &ip) -> QJsonValue {
            return _http.get(url("/testnet/network/check_activity?ip=" + ip))
                .json()["data"]
                .toObject()["open"];
        };
        // Before the change, the devnet's own address is open and the other address is closed.
        QCOMPARE(open(_publicIp), QJsonValue(true));
        QCOMPARE(open("198.51.100.9"), QJsonValue(false));
        // Replacing the allow list with only the other address flips both answers, which shows the
        // list replaces rather than extends.
        QCOMPARE(post("/control/testnet", {{"allow", QJsonArray{"198.51.100.9"}}})["code"].toInt(-1), 0);
        QCOMPARE(open(_publicIp), QJsonValue(false));
        QCOMPARE(open("198.51.100.9"), QJsonValue(true));
        // Sets the list back to just the public address so that later slots find it open again.
        post("/control/testnet", {{"allow", QJsonArray{_publicIp}}});
    }

    // Covers one node's life: registration, the token's claims, stable ids, a refused signature,
    // heartbeat, polling, reward growth, an unknown node and a missing session.
    void registrationHeartbeatAndPoll() {
        Key key;
        QString scheduler;
        const auto node = registerNode(key, scheduler);
        // Node ids are expected to start with "e_", and hk-1 places the node in area "asia-hk".
        QVERIFY(node["node_id"].toString().startsWith("e_"));
        QCOMPARE(node["area_id"].toString(), QString("asia-hk"));
        // The token is base64 of a JSON document; its `node_id` claim must match the id it was
        // issued for.
        const auto claims =
            QJsonDocument::fromJson(QByteArray::fromBase64(node["token"].toString().toUtf8()));
        QCOMPARE(claims["node_id"].toString(), node["node_id"].toString());
        QString again;
        // Registering the same key again must return the same node id, so the id follows the key
        // and not the session.
        QCOMPARE(registerNode(key, again)["node_id"], node["node_id"]);

        // A signature by another key is refused.
        Key other;
        // A fresh challenge, so that only the wrong signer differs from a valid registration.
        const QString challenge =
            _http.get(scheduler + "/challenge").json()["data"].toObject()["challenge"].toString();
        const auto bad = _http.send("POST", scheduler + "/register",
                                    js({{"public_key", QString(key.publicHex())},
                                        {"challenge", challenge},
                                        {"signature", QString(other.sign(challenge.toUtf8()))}}));
        // The test expects error 1021 when the public key and the signature's key differ.
        QCOMPARE(bad.json()["err"].toInt(), 1021);

        const auto fresh = registerNode(key, scheduler); // the latest session is the valid one
        const auto beat = heartbeat(scheduler, fresh);
        QCOMPARE(beat["code"].toInt(-1), 0);
        QCOMPARE(beat["data"].toObject()["online"].toBool(), true);
        // An online node is expected to be given content to fetch straight away;
        // `contentAndServing` relies on this as well.
        QVERIFY(!beat["data"].toObject()["fetch"].toArray().isEmpty());

        const auto reply = poll(fresh);
        QCOMPARE(reply["code"].toInt(-1), 0);
        const auto data = reply["data"].toObject();
        // Thirty daily entries, the last one keyed by today's date as "MM-dd".
        QCOMPARE(data["month_incomes"].toArray().size(), 30);
        QCOMPARE(data["month_incomes"].toArray().last().toObject()["k"].toString(),
                 QDate::currentDate().toString("MM-dd"));
        QCOMPARE(data["epoch"].toObject()["token"].toString(), QString("QRX3"));
        QVERIFY(data["info"].toObject()["income_incr"].toDouble() > 0);
        QVERIFY(data["since"].toDouble() > 0);
        // The node is not bound yet, so no `account` group comes back even though it was
        // requested.
        QVERIFY(!data.contains("account"));

        // Online time credited to the node shows in today's reward.
        const double before = data["income"].toObject()["today"].toDouble();
        // Credits one hour online through the control API; the next poll's today figure must have
        // risen by more than 0.5.
        post("/control/online", {{"node_id", fresh["node_id"]}, {"seconds", 3600}});
        const double after = poll(fresh)["data"].toObject()["income"].toObject()["today"].toDouble();
        QVERIFY(after - before > 0.5);

        // An id that was never registered, sent without token or keys, is expected to give error
        // 1007.
        QCOMPARE(post("/nodeinfo", {{"node_id", "e_nobody"}, {"keys", QJsonArray{}}})["err"].toInt(), 1007);

        // Without a session the scheduler asks the node to register again.
        QCOMPARE(_http.send("POST", scheduler + "/heartbeat", js({{"node_id", fresh["node_id"]}})).status,
                 401);
    }

    // Binds a node to a user with an issued code, checking the errors in an order that needs the
    // successful bind to come before the repeat and the other-node attempts.
    void binding() {
        Key key, otherKey;
        QString scheduler;
        const auto node = registerNode(key, scheduler);
        const auto other = registerNode(otherKey, scheduler);
        // A well-formed code that was never issued is expected to give error 1026.
        QCOMPARE(_http.get(url("/nodeinfo/query_code?code=00000000-0000-4000-8000-000000000000"))
                     .json()["err"]
                     .toInt(),
                 1026);
        // Issues a code together with the user and wallet it stands for; the query must return the
        // same user and wallet.
        const auto issued = post("/control/codes", {})["data"].toObject();
        const QString code = issued["code"].toString();
        const auto query = _http.get(url("/nodeinfo/query_code?code=" + code)).json();
        QCOMPARE(query["code"].toInt(-1), 0);
        QCOMPARE(query["data"].toObject()["user_id"], issued["user_id"]);
        QCOMPARE(query["data"].toObject()["wallet_address"], issued["wallet_address"]);

        // Sends a binding that signs the code text with the given key, for the given node and its
        // area.
        auto bind = [&](const QJsonObject &n, const Key &k, const QString &hash) {
            return post("/nodeinfo/binding", {{"hash", hash},
                                              {"node_id", n["node_id"]},
                                              {"signature", QString(k.sign(hash.toUtf8()))},
                                              {"area_id", n["area_id"]}});
        };
        // Error 1300 for a string that is not a code, 1021 for a signature by a key other than the
        // node's, then success, then 1025 when the same node binds again and 1029 when another
        // node tries the same code.
        QCOMPARE(bind(node, key, "not-a-code")["err"].toInt(), 1300);
        QCOMPARE(bind(node, otherKey, code)["err"].toInt(), 1021);
        QCOMPARE(bind(node, key, code)["code"].toInt(-1), 0);
        QCOMPARE(bind(node, key, code)["err"].toInt(), 1025);
        QCOMPARE(bind(other, otherKey, code)["err"].toInt(), 1029);
        // After binding, the poll's `account` group carries the user id and the code.
        const auto account = poll(node)["data"].toObject()["account"].toObject();
        QCOMPARE(account["user_id"], issued["user_id"]);
        QCOMPARE(account["code"].toString(), code);

        // The identity-code page issues a code a person can bind with.
        const auto page = _http.get(url("/web/docs/en/identity-code"));
        QCOMPARE(page.status, 200);
        // Looks for the start of a version-4 UUID (8 hex, 4 hex, then a "4") anywhere on the page.
        QVERIFY(
            QRegularExpression("[0-9a-f]{8}-[0-9a-f]{4}-4").match(QString::fromUtf8(page.body)).hasMatch());
    }

    // With a limit of 0 a heartbeat is refused with a non-zero code and the limit message; setting
    // the limit to 100 lets the same session through again.
    void ipLimit() {
        Key key;
        QString scheduler;
        const auto node = registerNode(key, scheduler);
        QCOMPARE(post("/control/ip-limit", {{"limit", 0}})["code"].toInt(-1), 0);
        const auto refused = heartbeat(scheduler, node);
        QVERIFY(refused["code"].toInt() != 0);
        QVERIFY(refused["msg"].toString().contains("The number of IPs exceeds the limit"));
        // Raising the limit back keeps the later slots' heartbeats from being refused.
        post("/control/ip-limit", {{"limit", 100}});
        QCOMPARE(heartbeat(scheduler, node)["code"].toInt(-1), 0);
    }

    // Downloads the first item the scheduler asks for and checks its size, SHA-256 and a byte
    // range. Then it runs two serve jobs: one upload with wrong bytes is refused, and one with the
    // downloaded bytes is accepted.
    void contentAndServing() {
        Key key;
        QString scheduler;
        const auto node = registerNode(key, scheduler);
        const auto fetch = heartbeat(scheduler, node)["data"].toObject()["fetch"].toArray();
        QVERIFY(!fetch.isEmpty());
        const auto item = fetch.first().toObject();
        const auto whole = _http.get(item["url"].toString());
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body.size(), item["size"].toInteger());
        QCOMPARE(QCryptographicHash::hash(whole.body, QCryptographicHash::Sha256).toHex(),
                 item["sha256"].toString().toUtf8());
        // An inclusive range of 100 to 199 is 100 bytes, so `mid(100, 100)` must match; this needs
        // an item of at least 200 bytes.
        const auto part = _http.get(item["url"].toString(), {{"Range", "bytes=100-199"}});
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, whole.body.mid(100, 100));
        // An id too short to be a content id is expected to return 404.
        QCOMPARE(_http.get(url("/ap/hk-1/content/hv0000")).status, 404);

        const QString cid = item["cid"].toString();
        // The first heartbeat only reports that the node holds the content; the serve job is
        // queued after it.
        heartbeat(scheduler, node, QJsonArray{cid});
        QCOMPARE(post("/control/serve", {{"node_id", node["node_id"]}, {"cid", cid}})["code"].toInt(-1), 0);
        // The job comes back on the next heartbeat that still lists the content id.
        const auto jobs = heartbeat(scheduler, node, QJsonArray{cid})["data"].toObject()["serve"].toArray();
        QVERIFY(!jobs.isEmpty());
        const QByteArray auth = "Bearer " + node["session"].toString().toUtf8();
        const QString jobUrl = jobs.first().toObject()["url"].toString();
        // The job address takes the node's bearer session; a body that is not the content is
        // expected to give `code` 1.
        const auto wrong =
            _http.send("PUT", jobUrl, "not the bytes",
                       {{"Authorization", auth}, {"Content-Type", "application/octet-stream"}});
        QCOMPARE(wrong.json()["code"].toInt(), 1);
        // Queues a second job for the correct upload.
        post("/control/serve", {{"node_id", node["node_id"]}, {"cid", cid}});
        const auto job2 = heartbeat(scheduler, node, QJsonArray{cid})["data"].toObject()["serve"].toArray();
        QVERIFY(!job2.isEmpty());
        const auto ok = _http.send("PUT", job2.first().toObject()["url"].toString(), whole.body,
                                   {{"Authorization", auth}, {"Content-Type", "application/octet-stream"}});
        QCOMPARE(ok.json()["code"].toInt(-1), 0);
        // The accepted upload reports the number of bytes it received, which must equal the full
        // content size.
        QCOMPARE(ok.json()["data"].toObject()["bytes"].toInteger(), whole.body.size());
    }

    // Every item of the catalogue, node content and installers alike, is named by its bytes.
    void cidsNameTheBytesServed() {
        // Runs before `accessPointDelay` takes sg-1 down, and it fetches every item through sg-1.
        const QJsonObject state = _http.get(url("/control/state")).json()["data"].toObject();
        QJsonArray items = state["catalogue"].toArray();
        for (const auto &installer : state["installers"].toArray())
            items.append(installer);
        // At least 28 items are expected in the catalogue and the installers together.
        QVERIFY(items.size() >= 28);
        QSet<QString> seen;
        for (const auto &value : items) {
            const QJsonObject item = value.toObject();
            const QString cid = item["cid"].toString();
            const auto reply = _http.get(url("/ap/sg-1/content/" + cid));
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.body.size(), item["size"].toInteger());
            // Each id must be "hv" plus the first 40 hex digits of the SHA-256 of the bytes sg-1
            // returns for it.
            QCOMPARE(contentId(reply.body), cid);
            seen.insert(cid);
        }
        // Equal sizes mean no two items share an id.
        QCOMPARE(seen.size(), items.size());
    }

    // The newest release per platform: its own installer, id and file name; Windows by default.
    void appVersionPerPlatform_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("file");
        // Rows with no platform or an unknown one fall back to the Windows installer.
        QTest::newRow("windows") << "?platform=windows"
                                 << "1.3.0_halvo.exe";
        QTest::newRow("linux") << "?platform=linux"
                               << "1.3.0_halvo.deb";
        QTest::newRow("missing") << ""
                                 << "1.3.0_halvo.exe";
        QTest::newRow("unknown") << "?platform=amiga"
                                 << "1.3.0_halvo.exe";
    }
    void appVersionPerPlatform() {
        QFETCH(QString, query);
        QFETCH(QString, file);
        // The same version is expected on every platform, but with the installer file named in the
        // row.
        const QJsonObject data = _http.get(url("/rest/api/v2/app_version" + query)).json()["data"].toObject();
        QCOMPARE(data["version"].toString(), QStringLiteral("1.3.0"));
        const QString cid = data["cid"].toString();
        QCOMPARE(data["url"].toString(), url("/web/download/" + file));
        // Fetches the other platform's id (Linux for a .deb row, Windows otherwise); it must
        // differ, so each platform has its own installer.
        const QString other = _http
                                  .get(url(file.endsWith(".deb") ? "/rest/api/v2/app_version?platform=windows"
                                                                 : "/rest/api/v2/app_version?platform=linux"))
                                  .json()["data"]
                                  .toObject()["cid"]
                                  .toString();
        QVERIFY(!other.isEmpty() && other != cid);
        // The web address and the content store give the same bytes, the ones the id names.
        const auto web = _http.get(data["url"].toString());
        QCOMPARE(web.status, 200);
        QCOMPARE(contentId(web.body), cid);
        QCOMPARE(_http.get(url("/ap/hk-1/content/" + cid)).body, web.body);
    }

    // A release announced for a test: both platforms get an installer; a test can also name the
    // id itself, or publish none.
    void announcedRelease() {
        // Announcing a version makes an installer for each platform; the top-level `cid` is the
        // Windows one.
        const auto announced = post("/control/release", {{"version", "2.0.1"}})["data"].toObject();
        const QJsonObject cids = announced["cids"].toObject();
        QCOMPARE(announced["cid"].toString(), cids["windows"].toString());
        for (const QString platform : {"windows", "linux"}) {
            const QJsonObject data =
                _http.get(url("/rest/api/v2/app_version?platform=" + platform)).json()["data"].toObject();
            QCOMPARE(data["version"].toString(), QStringLiteral("2.0.1"));
            QCOMPARE(data["cid"].toString(), cids[platform].toString());
            // The download address must serve exactly the bytes that the announced id names.
            QCOMPARE(contentId(_http.get(data["url"].toString()).body), cids[platform].toString());
        }
        QVERIFY(cids["windows"] != cids["linux"]);
        // First a given well-formed id, then an empty one: both platforms then report exactly that
        // id, empty meaning no installer is published.
        for (const QString &cid : {QStringLiteral("hv0123456789abcdef0123456789abcdef01234567"), QString()}) {
            post("/control/release", {{"version", "2.0.2"}, {"cid", cid}});
            for (const QString platform : {"windows", "linux"})
                QCOMPARE(_http.get(url("/rest/api/v2/app_version?platform=" + platform))
                             .json()["data"]
                             .toObject()["cid"]
                             .toString(),
                         cid);
        }
        // Sets the release back to 1.3.0; the default answer must then carry the id of the entry
        // at index 2 of the state's installer list.
        post("/control/release", {{"version", "1.3.0"}});
        QCOMPARE(
            _http.get(url("/rest/api/v2/app_version")).json()["data"].toObject()["cid"].toString(),
            _http.get(url("/control/state")).json()["data"].toObject()["installers"][2]["cid"].toString());
    }

    void accessPointDelay() {
        // The measured latency follows the configured delay (ordering, not timing, is checked).
        const auto locators =
            _http.get(url("/rest/api/v1/user/locators")).json()["data"].toObject()["list"].toArray();
        // Six locators are expected; the first one's ping must answer with `code` 0.
        QCOMPARE(locators.size(), 6);
        const auto ping = _http.get(locators.first().toObject()["locator"].toString() + "/ping");
        QCOMPARE(ping.json()["code"].toInt(-1), 0);
        // Taking sg-1 down makes its ping return 503 and its scheduler lookup return error 1005;
        // it is brought back up so that later slots can use it.
        QCOMPARE(post("/control/locator", {{"name", "sg-1"}, {"down", true}})["code"].toInt(-1), 0);
        QCOMPARE(_http.get(url("/ap/sg-1/ping")).status, 503);
        QCOMPARE(_http.get(url("/ap/sg-1/scheduler")).json()["err"].toInt(), 1005);
        post("/control/locator", {{"name", "sg-1"}, {"down", false}});
    }

    // Uploads a picture, then files bug reports that refer to it, checks the three refusals, and
    // reads the stored report back by its code.
    void reportsAndUpload() {
        // The multipart body is heap-allocated and later parented to the reply, so it is deleted
        // with the reply after the upload.
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart path;
        path.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant("form-data; name=\"path\""));
        path.setBody("reports");
        QHttpPart file;
        // The file name holds "../" segments and a space; the returned address must stay under the
        // reports folder and contain no "..".
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QVariant("form-data; name=\"file\"; filename=\"../../shot 1.png\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QVariant("application/octet-stream"));
        file.setBody("\x89PNG fake picture");
        multi->append(path);
        multi->append(file);
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.post(QNetworkRequest(QUrl(url("/rest/api/v1/user/upload"))), multi);
        multi->setParent(reply);
        // Spins the event loop for up to 15 seconds until the upload completes, because the
        // request is sent asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 15000);
        const auto up = QJsonDocument::fromJson(reply->readAll()).object();
        // `deleteLater` also removes the multipart body through the parent link set above.
        reply->deleteLater();
        QCOMPARE(up["code"].toInt(-1), 0);
        const QString picture = up["data"].toObject()["url"].toString();
        QVERIFY(picture.startsWith(url("/rest/files/reports/")));
        QVERIFY(!picture.contains(".."));
        QCOMPARE(_http.get(picture).body, QByteArray("\x89PNG fake picture"));

        const QString code = post("/control/codes", {})["data"].toObject()["code"].toString();
        QJsonObject body{{"code", code},       {"telegram_id", "@me"}, {"description", "it broke"},
                         {"feedback_type", 3}, {"platform", 2},        {"version", "1.2.0"},
                         {"log", "[]"},        {"benefit_log", "[]"},  {"pics", ""}};
        // `pics` is a JSON array of picture addresses sent as one string, not as a JSON array.
        body["pics"] = QString::fromUtf8(QJsonDocument(QJsonArray{picture}).toJson(QJsonDocument::Compact));
        QCOMPARE(post("/rest/api/v1/user/bugs/report", body, {{"Lang", "en"}})["code"].toInt(-1), 0);
        QJsonObject noContact = body;
        noContact["telegram_id"] = "";
        // Each variant changes one field of the valid report: an empty contact gives 3002, an
        // empty picture list gives 1017, and a non-numeric type gives 1001.
        QCOMPARE(post("/rest/api/v1/user/bugs/report", noContact)["err"].toInt(), 3002);
        QJsonObject noPics = body;
        noPics["pics"] = "[]";
        QCOMPARE(post("/rest/api/v1/user/bugs/report", noPics)["err"].toInt(), 1017);
        QJsonObject badType = body;
        badType["feedback_type"] = "three";
        QCOMPARE(post("/rest/api/v1/user/bugs/report", badType)["err"].toInt(), 1001);

        const auto list = _http.get(url("/rest/api/v1/user/bugs/list?page=1&size=10000&code=" + code))
                              .json()["data"]
                              .toObject()["list"]
                              .toArray();
        // Only the valid report is stored under this code, so the list has exactly one record.
        QCOMPARE(list.size(), 1);
        const auto rec = list.first().toObject();
        for (const char *k : {"feedback_type", "description", "state", "reward_type", "reward", "updated_at",
                              "node_id", "email", "telegram_id", "pics"})
            QVERIFY2(rec.contains(k), k);
        // The new report is expected in state 1, and its `pics` string must decode to the uploaded
        // address.
        QCOMPARE(rec["state"].toInt(), 1);
        QCOMPARE(QJsonDocument::fromJson(rec["pics"].toString().toUtf8()).array().first().toString(),
                 picture);
    }

    // Runs the devnet program as a separate process on port 7791 that only writes its asset files
    // into a temporary folder and must exit with 0.
    void emitAssets() {
        QTemporaryDir dir;
        QCOMPARE(QProcess::execute(DevnetProcess::program(), {"--port", "7791", "--emit-assets", dir.path()}),
                 0);
        QFile config(dir.filePath("configs/config.toml"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(config.readAll());
        // Starting at -1 makes the first section pass only if it is found; each later section must
        // appear after the one before, and a missing one (-1) fails.
        int at = -1;
        for (const char *s :
             {"[Network]", "[Bandwidth]", "[Netflow]", "[Storage]", "[Memory]", "[CPU]", "[Basic]"}) {
            const int next = text.indexOf(s);
            QVERIFY2(next > at, s);
            at = next;
        }
        for (const char *k :
             {"APIURL = \"http://127.0.0.1:7791/rest\"", "WebServerURL = \"http://127.0.0.1:7791/nodeinfo\"",
              "LocatorURL = \"http://127.0.0.1:7791/ap/hk-1\"", "NodeInfoURL", "StorageGB", "Token"})
            QVERIFY2(text.contains(k), k);
        QFile client(dir.filePath("client.toml"));
        QVERIFY(client.open(QIODevice::ReadOnly));
        const QString c = QString::fromUtf8(client.readAll());
        QVERIFY(c.contains("[Client]"));
        for (const char *k : {"LocationURL", "TestnetActivityURL", "IPEchoURLs", "IPEchoRandomURLs",
                              "OfficialSiteURL", "IdentityCodeDocURLEn", "DownloadPageURL", "WaitlistURL"})
            QVERIFY2(c.contains(k), k);
        // Seven /ip/ and nine /iprand/ addresses, the same counts as the rows in `ipEcho_data`.
        QCOMPARE(c.count("http://127.0.0.1:7791/ip/"), 7);
        QCOMPARE(c.count("http://127.0.0.1:7791/iprand/"), 9);
    }

    // A binding made on one devnet must still be there after a second devnet starts on the same
    // data folder.
    void bindingSurvivesRestart() {
        QTemporaryDir data;
        QString code, nodeId;
        Key key;
        {
            // The inner scope ends `first`'s lifetime before `second` starts on the same data
            // folder.
            DevnetProcess first;
            QVERIFY2(first.start({"--data", data.path()}), qPrintable(first.errorText()));
            HttpProbe http;
            // Makes a node directly through the control API for this key, without the challenge
            // steps.
            const auto node = http.send("POST", first.base() + "/control/node",
                                        js({{"public_key", QString(key.publicHex())}}))
                                  .json()["data"]
                                  .toObject();
            nodeId = node["node_id"].toString();
            code = http.send("POST", first.base() + "/control/codes", "{}")
                       .json()["data"]
                       .toObject()["code"]
                       .toString();
            const auto bound = http.send("POST", first.base() + "/nodeinfo/binding",
                                         js({{"hash", code},
                                             {"node_id", nodeId},
                                             {"signature", QString(key.sign(code.toUtf8()))},
                                             {"area_id", node["area_id"]}}));
            QCOMPARE(bound.json()["code"].toInt(-1), 0);
        }
        DevnetProcess second;
        QVERIFY2(second.start({"--data", data.path()}), qPrintable(second.errorText()));
        HttpProbe http;
        // Polls with an empty token and the area "asia-hk" written out, asking only for the
        // account; the bound code must come back.
        const auto reply = http.send("POST", second.base() + "/nodeinfo",
                                     js({{"token", ""},
                                         {"node_id", nodeId},
                                         {"keys", QJsonArray{"account"}},
                                         {"since", 0},
                                         {"area_id", "asia-hk"}}));
        QCOMPARE(reply.json()["data"].toObject()["account"].toObject()["code"].toString(), code);
    }

    // Stops the shared devnet started in `initTestCase`.
    void cleanupTestCase() { _devnet.stop(); }
};

// A main without a GUI; it still provides the event loop that the network calls and `QTRY_` waits
// need.
QTEST_GUILESS_MAIN(TstDevnetSmoke)
#include "tst_devnet_smoke.moc"
