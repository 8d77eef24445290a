// The control routes as a test script calls them by hand: a POST whose body is optional, sent
// with an empty body or with none at all (no length, no chunks), takes the defaults at once.
#include "DevnetProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

class TstDevnetControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText())); }
    void optionalBody_data();
    void optionalBody();
    void cleanupTestCase() { _devnet.stop(); }

private:
    DevnetProcess _devnet;
};

void TstDevnetControl::optionalBody_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("headers");
    QTest::newRow("codes, no body") << QByteArray("/control/codes") << QByteArray();
    QTest::newRow("codes, empty body") << QByteArray("/control/codes") << QByteArray("Content-Length: 0\r\n");
    QTest::newRow("codes, no body, JSON type")
        << QByteArray("/control/codes") << QByteArray("Content-Type: application/json\r\n");
    QTest::newRow("reset, no body") << QByteArray("/control/reset") << QByteArray();
}

void TstDevnetControl::optionalBody() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, headers);

    // Written by hand: an HTTP library would add a length of its own.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(_devnet.port()));
    QVERIFY(socket.waitForConnected(5000));
    socket.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n");
    QByteArray answer;
    // Well before the server would give up waiting for a body that never comes.
    QTRY_VERIFY_WITH_TIMEOUT(
        (answer += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState), 5000);
    answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    const QJsonObject reply = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
    QCOMPARE(reply["code"].toInt(-1), 0);
    if (path == "/control/codes") {
        QCOMPARE(reply["data"].toObject()["code"].toString().size(), 36);
        QVERIFY(reply["data"].toObject()["user_id"].toString().startsWith("member-"));
    }
}

QTEST_GUILESS_MAIN(TstDevnetControl)
#include "tst_devnet_control.moc"
