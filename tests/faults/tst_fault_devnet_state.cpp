// The network killed (SIGKILL) right after it confirmed a write: started again on the same data
// folder, it still holds what it confirmed: a binding, feedback reports, uploaded pictures and
// issued identity codes.
#include "DevnetProcess.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <memory>

namespace {

// Packs an object as compact JSON, the body form every request here sends.
QByteArray js(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A fresh signing key pair per instance from libsodium, so `sodium_init` in `initTestCase` must
// already have run; `publicHex` and `sign` give the public key and a detached signature as
// lowercase hex.
struct Key {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Key() { crypto_sign_keypair(pk, sk); }
    QString publicHex() const {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toHex());
    }
    // Signs the UTF-8 bytes of `text`; the binding row signs the code itself so the network can
    // check it against the registered public key.
    QString sign(const QString &text) const {
        const QByteArray message = text.toUtf8();
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
                             message.size(), sk);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(sig), sizeof sig).toHex());
    }
};

// Uploads a picture the way the feedback page does; the reply as the devnet gave it.
ProbeReply upload(const QString &base, const QByteArray &bytes) {
    // Heap-allocated because the request reads it while the reply is pending; it is reparented to
    // the reply below, so the reply's `unique_ptr` frees both.
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart path;
    path.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant("form-data; name=\"path\""));
    path.setBody("reports");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant("form-data; name=\"file\"; filename=\"shot.png\""));
    file.setHeader(QNetworkRequest::ContentTypeHeader, QVariant("application/octet-stream"));
    file.setBody(bytes);
    multi->append(path);
    multi->append(file);
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> reply(
        nam.post(QNetworkRequest(QUrl(base + "/rest/api/v1/user/upload")), multi));
    multi->setParent(reply.get());
    ProbeReply out;
    // Waits on the event loop up to 15 s for the local manager's reply; on timeout `out` is
    // returned as default-constructed, so the caller's status check fails rather than hanging.
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 15000))
        return out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    return out;
}

} // namespace

class TestFaultDevnetState : public QObject {
    Q_OBJECT

private slots:
    // `sodium_init` answers -1 only on failure, 1 when already initialised, so `>= 0` accepts both
    // good cases.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }
    void confirmedWritesSurviveAKill_data();
    void confirmedWritesSurviveAKill();
};

// The row's string picks the write below; "binding" and "control bind" both contain "bind", which
// the check after the restart relies on.
void TestFaultDevnetState::confirmedWritesSurviveAKill_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("binding") << QStringLiteral("binding");
    QTest::newRow("binding made elsewhere") << QStringLiteral("control bind");
    QTest::newRow("feedback report") << QStringLiteral("report");
    QTest::newRow("picture upload") << QStringLiteral("upload");
    QTest::newRow("issued code") << QStringLiteral("code");
    QTest::newRow("code of the web page") << QStringLiteral("code page");
}

void TestFaultDevnetState::confirmedWritesSurviveAKill() {
    QFETCH(QString, write);
    // A new, empty data folder per row, so no row sees another's saved state.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    DevnetProcess devnet;
    QVERIFY2(devnet.start({"--data", data.path()}), qPrintable(devnet.errorText()));

    // What each row needs before its write, saved by the network in its own time.
    const Key key;
    // Registers a node under this key; the reply's `node_id` and `area_id` feed the binding rows.
    const QJsonObject node = devnet.request("POST", "/control/node", js({{"public_key", key.publicHex()}}))
                                 .json()["data"]
                                 .toObject();
    const QString nodeId = node["node_id"].toString();
    const QString first =
        devnet.request("POST", "/control/codes", "{}").json()["data"].toObject()["code"].toString();
    // 36 characters is the hyphenated UUID text form, 8-4-4-4-12.
    QCOMPARE(first.size(), 36);
    // Polls the network's `state.json` for a text, so the node and first code are known to be on
    // disk before the write, and the kill tests only the row's own write.
    auto saved = [&data](const QString &text) {
        QFile state(data.filePath("state.json"));
        return state.open(QIODevice::ReadOnly) && state.readAll().contains(text.toUtf8());
    };
    QTRY_VERIFY_WITH_TIMEOUT(saved(nodeId) && saved(first), 10000);

    // The write, confirmed with code 0, and the network killed at once.
    QString expected; // what the restarted network must still know
    ProbeReply reply;
    if (write == QLatin1String("binding")) {
        reply = devnet.request("POST", "/nodeinfo/binding",
                               js({{"hash", first},
                                   {"node_id", nodeId},
                                   {"signature", key.sign(first)},
                                   {"area_id", node["area_id"]}}));
        expected = first;
    } else if (write == QLatin1String("control bind")) {
        reply = devnet.request("POST", "/control/bind", js({{"node_id", nodeId}, {"code", first}}));
        expected = first;
    } else if (write == QLatin1String("report")) {
        const QJsonObject report{{"code", first},      {"telegram_id", "@me"}, {"description", "kept?"},
                                 {"feedback_type", 3}, {"platform", 2},        {"version", "1.2.0"},
                                 {"log", "[]"},        {"benefit_log", "[]"},  {"pics", R"(["p.png"])"}};
        reply = devnet.request("POST", "/rest/api/v1/user/bugs/report", js(report));
        // The report's id only exists in the reply, so it becomes the value to look for.
        expected = QString::number(reply.json()["data"].toObject()["id"].toInt());
    } else if (write == QLatin1String("upload")) {
        reply = upload(devnet.base(), QByteArray("\x89PNG kept picture ") + first.toUtf8());
        expected = reply.json()["data"].toObject()["url"].toString();
    } else if (write == QLatin1String("code")) {
        reply = devnet.request("POST", "/control/codes", js({{"user_id", "kept@example.net"}}));
        expected = reply.json()["data"].toObject()["code"].toString();
    } else {
        // The identity-code page is HTML; the first version-4 UUID in it is the issued code.
        reply = devnet.request("GET", "/web/docs/en/identity-code");
        const QRegularExpression uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}");
        expected = uuid.match(QString::fromUtf8(reply.body)).captured();
        // Replaces the body so the envelope check below, written for JSON replies, passes for the
        // page.
        reply.body = R"({"code":0})"; // a page, not an envelope
    }
    // Killed straight after the confirmed reply, before any assertion, leaving the network no
    // later moment to save.
    devnet.kill();
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()["code"].toInt(-1), 0);
    QVERIFY(!expected.isEmpty());

    QVERIFY2(devnet.start({"--data", data.path()}), qPrintable(devnet.errorText()));
    const QJsonObject state = devnet.request("GET", "/control/state").json()["data"].toObject();
    QStringList known;
    // Both binding rows look for the first code as the node's `bound_code`.
    if (write.contains(QLatin1String("bind"))) {
        for (const QJsonValue &n : state["nodes"].toArray())
            if (n["id"].toString() == nodeId)
                known << n["bound_code"].toString();
    } else if (write == QLatin1String("upload")) {
        // The upload counts as kept only if its URL path still serves the exact bytes sent, first
        // code included.
        if (devnet.request("GET", QUrl(expected).path()).body == "\x89PNG kept picture " + first.toUtf8())
            known << expected;
    } else if (write == QLatin1String("report")) {
        for (const QJsonValue &r : state["reports"].toArray())
            if (r["fields"].toObject()["description"].toString() == QLatin1String("kept?"))
                known << QString::number(r["id"].toInt());
    } else {
        // Both code rows end here: every code the restarted network lists, with the first code
        // among them.
        for (const QJsonValue &c : state["codes"].toArray())
            known << c["code"].toString();
    }
    QVERIFY2(known.contains(expected), qPrintable(expected + " not in " + known.join(',')));
    devnet.stop();
}

QTEST_GUILESS_MAIN(TestFaultDevnetState)
#include "tst_fault_devnet_state.moc"
