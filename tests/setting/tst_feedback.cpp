// The feedback pane against a local network: the order of the form's checks, the log excerpts
// (the last 24 hours, newest first, unreadable lines skipped, secrets masked, cut at a bound
// with a note), reports of each kind accepted and seen at the network with their excerpts and
// language, a failed report keeping the form, and pictures picked, dropped and pasted; and the
// form as the member uses it: a contact typed in its field, kept across the history and sent.
#include "bridge/NodeState.h"
#include "http/HTTPService.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "logs/LogEntries.h"
#include "logs/LogEntry.h"
#include "logs/LogManager.h"
#include "pages/setting/feedback/FeedbackExcerpt.h"
#include "pages/setting/feedback/PageFeedbackLogic.h"
#include "services/GlobalService.h"
#include "services/LocaleController.h"
#include "services/PageLogic.h"
#include "store/PreferencesHelper.h"

#include "DevnetFixture.h"
#include "PaneTestSetup.h"
#include "QmlTree.h"
#include "QuickViewFixture.h"
#include "RunTask.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

using State = PageFeedbackState;

namespace {

QString stamp(const QDateTime &when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QByteArray line(const QDateTime &when, const QString &msg) {
    return LogEntry(QStringLiteral("INFO"), QStringLiteral("DaemonBridge"), msg, stamp(when)).toJsonLine() +
           '\n';
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QList<QJsonObject> linesOf(const QString &json) {
    QList<QJsonObject> list;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array())
        list.append(v.toObject());
    return list;
}

} // namespace

class TestFeedback : public QObject {
    Q_OBJECT

    DevnetFixture _devnet;
    QTemporaryDir _files;
    PageFeedbackLogic *_logic = nullptr;
    QObject _context;
    QString _code;   // an identity code the network issued
    QString _picked; // what the file dialog answers next

    State *state() const { return _logic->pageState(); }
    static QString tip() {
        DialogTipHelper *tips = DialogTipHelper::instance();
        return tips->showing() ? tips->msg() : QString();
    }
    QString png(const QString &name, int side = 8) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString path = _files.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Uploads one picture through the dialog into the empty slot.
    void addPicture() {
        _picked = png(QStringLiteral("shot.png"));
        const qsizetype before = PageFeedbackLogic::filterAndConvertToStrings(state()->pictures()).size();
        runTask(_logic->pickImageTask(int(state()->pictures().size()) - 1, &_context));
        QCOMPARE(PageFeedbackLogic::filterAndConvertToStrings(state()->pictures()).size(), before + 1);
    }
    void fillForm(const QString &code = QString()) {
        runTask(PreferencesHelper::setString(QStringLiteral("userCode"), code.isNull() ? _code : code));
        _logic->onUpData();
        state()->setTelegram(QStringLiteral("  @member  "));
        state()->setDescription(QStringLiteral(" the node stops at night \u202Eltr\u202C 🙂 "));
    }
    QJsonObject lastReport() {
        const QJsonArray reports = _devnet.state()[QStringLiteral("reports")].toArray();
        return reports.isEmpty() ? QJsonObject() : reports.last().toObject();
    }

private slots:
    void initTestCase();
    void cleanup();

    void filtersLogFiles();
    void checksInOrder_data();
    void checksInOrder();
    void contactDropsIdeographs();
    void excerptKeepsTheLastDay();
    void excerptIsCutAtItsBound();
    void reportIsAccepted_data();
    void reportIsAccepted();
    void failedReportKeepsTheForm_data();
    void failedReportKeepsTheForm();
    void cancelledPickChangesNothing();
    void contactTypedInTheFormIsSent();
};

void TestFeedback::initTestCase() {
    const QString why = PaneTestSetup::start(_devnet);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    HTTPService::setApiUrl(_devnet.rest());
    _code = _devnet.control(QStringLiteral("/control/codes"), {})[QStringLiteral("data")]
                .toObject()[QStringLiteral("code")]
                .toString();
    QVERIFY(!_code.isEmpty());
    PageFeedbackLogic::setFilePicker([this]() -> QCoro::Task<QString> { co_return _picked; });
    _logic = registeredPageLogic<PageFeedbackLogic>();
    QCOMPARE(state()->pictures().size(), 1);
    QCOMPARE(state()->pictures().first().type, -1);
}

void TestFeedback::cleanup() {
    DialogTipHelper::instance()->close();
    DialogHost::instance()->closeAll();
    NodeState::instance().setActivity(NodeState::Idle);
    _devnet.clearFaults();
    LocaleController::instance()->setLanguage(QStringLiteral("en"), QStringLiteral("US"));
}

void TestFeedback::filtersLogFiles() {
    QCOMPARE(PageFeedbackLogic::filterLogFiles({"/l/2024-05-07", "/l/edge.log", "/l/app_log.txt",
                                                "/l/2024-05-07.bak", "/l/x.log.1", "/l/old.log"}),
             QStringList({"/l/2024-05-07", "/l/edge.log", "/l/old.log"}));
}

void TestFeedback::checksInOrder_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing, no identity code") << ""
                                               << ""
                                               << "" << false << "Please bind the identity code first.";
    QTest::newRow("blank contact") << "C"
                                   << " \t "
                                   << "x" << true << "Please enter Telegram.";
    QTest::newRow("blank description") << "C"
                                       << "@m"
                                       << "\n \n"
                                       << true << "Problem description";
    QTest::newRow("only the empty slot") << "C"
                                         << "@m"
                                         << "x" << false << "Please add a picture";
    QTest::newRow("all there") << "C"
                               << "@m"
                               << "x" << true << "";
}

void TestFeedback::checksInOrder() {
    QFETCH(QString, code);
    QFETCH(QString, contact);
    QFETCH(QString, description);
    QFETCH(bool, picture);
    QFETCH(QString, message);
    fillForm(code == QLatin1String("C") ? _code : code);
    state()->setTelegram(contact);
    state()->setDescription(description);
    state()->resetPictures();
    if (picture)
        addPicture();
    QCOMPARE(_logic->oncheck(&_context), message.isEmpty());
    QCOMPARE(tip(), message);
    state()->resetPictures();
}

void TestFeedback::contactDropsIdeographs() {
    QCOMPARE(PageFeedbackLogic::dropIdeographs(QStringLiteral("我@abc_12中文-.!文")),
             QStringLiteral("@abc_12-.!"));
    // Outside the range: kept.
    QCOMPARE(PageFeedbackLogic::dropIdeographs(QStringLiteral("\u4DFF\u9FA6ア🙂")),
             QStringLiteral("\u4DFF\u9FA6ア🙂"));
}

void TestFeedback::excerptKeepsTheLastDay() {
    const QDateTime now = QDateTime::currentDateTime();
    const QString token = QStringLiteral("TOKEN-abcdef0123456789");
    QByteArray bytes;
    bytes += line(now.addSecs(-90000), QStringLiteral("two days ago"));
    bytes += line(now.addSecs(-3600), QStringLiteral("an hour ago"));
    bytes += "{\"level\":\"INFO\",\"ts\":\"not a time\",\"msg\":\"bad stamp\",\"logger\":\"x\"}\n";
    bytes += "junk that is no entry\n";
    bytes += line(now.addSecs(-60), QStringLiteral("node token ") + token + QStringLiteral(" code=") + _code);
    bytes += line(now.addSecs(-30),
                  QStringLiteral("bind {\"signature\": \"c2lnbmF0dXJl\", \"node\": \"hv1234\"}"));
    bytes += line(now.addSecs(-20),
                  QStringLiteral("key ") + QString(QLatin1Char('a')).repeated(128) +
                      QStringLiteral(" -----BEGIN PRIVATE KEY-----MC4CAQ-----END PRIVATE KEY-----"));
    bytes += line(now.addSecs(-10), QStringLiteral("newest"));
    const QString path = _files.filePath(QStringLiteral("excerpt.log"));
    writeFile(path, bytes);
    QString error;
    const LogEntries entries = LogEntries::readFile(path, &error, LogEntries::Mode::Lenient);
    QVERIFY(error.isEmpty());
    const FeedbackExcerpt::Result result = FeedbackExcerpt::build(entries, now, {token, _code});
    QVERIFY(!result.cut);
    QCOMPARE(result.skipped, 2);
    const QList<QJsonObject> kept = linesOf(QString::fromUtf8(result.json));
    QStringList msgs;
    for (const QJsonObject &o : kept)
        msgs << o[QStringLiteral("msg")].toString();
    QCOMPARE(msgs.size(), 5);
    QCOMPARE(msgs.first(), QStringLiteral("newest"));
    QCOMPARE(msgs.last(), QStringLiteral("an hour ago"));
    const QString all = QString::fromUtf8(result.json);
    for (const QString &secret : {token, _code, QStringLiteral("c2lnbmF0dXJl"), QStringLiteral("MC4CAQ"),
                                  QString(QLatin1Char('a')).repeated(64)})
        QVERIFY2(!all.contains(secret), qPrintable(secret));
    QVERIFY(all.contains(QStringLiteral("hv1234")));
    QVERIFY(QJsonDocument::fromJson(result.json).isArray());
}

void TestFeedback::excerptIsCutAtItsBound() {
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray bytes;
    for (int i = 3000; i > 0; --i)
        bytes += line(now.addSecs(-i),
                      QStringLiteral("entry %1 ").arg(i) + QString(QLatin1Char('.')).repeated(200));
    const QString path = _files.filePath(QStringLiteral("busy.log"));
    writeFile(path, bytes);
    QString error;
    const LogEntries entries = LogEntries::readFile(path, &error, LogEntries::Mode::Lenient);
    const qsizetype bound = 64 * 1024;
    const FeedbackExcerpt::Result result = FeedbackExcerpt::build(entries, now, {}, bound);
    QVERIFY(result.cut);
    QVERIFY(result.json.size() <= bound);
    const QList<QJsonObject> kept = linesOf(QString::fromUtf8(result.json));
    QCOMPARE(kept.size(), result.kept + 1);
    QVERIFY(kept.first()[QStringLiteral("msg")].toString().startsWith(QStringLiteral("entry 1 ")));
    QVERIFY(kept.last()[QStringLiteral("msg")].toString().contains(QStringLiteral("older lines")));
    QVERIFY(kept.last()[QStringLiteral("msg")].toString().contains(QString::number(3000 - result.kept)));
}

void TestFeedback::reportIsAccepted_data() {
    QTest::addColumn<int>("choice"); // -1: the bug form
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<int>("kind");
    QTest::newRow("bug") << -1 << false << 3;
    QTest::newRow("opinion") << 0 << false << 1;
    QTest::newRow("consult, in Chinese") << 1 << true << 2;
    QTest::newRow("other") << 2 << false << 4;
}

void TestFeedback::reportIsAccepted() {
    QFETCH(int, choice);
    QFETCH(bool, chinese);
    QFETCH(int, kind);
    if (chinese)
        LocaleController::instance()->setLanguage(QStringLiteral("zh"), QStringLiteral("CN"));
    // The logs as they are when the report is sent (not when the pane was made).
    const QDateTime now = QDateTime::currentDateTime();
    writeFile(QDir(LogManager::getLogDir()).filePath(QStringLiteral("edge.log")),
              line(now.addSecs(-100000), QStringLiteral("engine old")) +
                  line(now.addSecs(-5), QStringLiteral("engine earlier")) + "half a line" + "\n" +
                  line(now, QStringLiteral("engine fault code=") + _code));
    writeFile(LogManager::getLogFilePath(now), line(now.addSecs(-5), QStringLiteral("client earlier")) +
                                                   line(now, QStringLiteral("client fault")));
    fillForm();
    addPicture();
    addPicture();
    const QStringList pics = PageFeedbackLogic::filterAndConvertToStrings(state()->pictures());
    QSignalSpy accepted(_logic, &PageFeedbackLogic::reportAccepted);
    if (choice < 0)
        _logic->submitBug(&_context);
    else
        _logic->submitSuggestion(choice, &_context);
    QVERIFY(accepted.wait(20000));

    const QJsonObject report = lastReport();
    const QJsonObject fields = report[QStringLiteral("fields")].toObject();
    QCOMPARE(fields[QStringLiteral("feedback_type")].toInt(), kind);
    QCOMPARE(fields[QStringLiteral("telegram_id")].toString(), QStringLiteral("@member"));
    QVERIFY(fields[QStringLiteral("description")].toString().endsWith(QStringLiteral("🙂")));
    QCOMPARE(
        QJsonDocument::fromJson(fields[QStringLiteral("pics")].toString().toUtf8()).array().toVariantList(),
        QVariantList(pics.begin(), pics.end()));
    const QJsonObject received = report[QStringLiteral("received")].toObject();
    QCOMPARE(received[QStringLiteral("lang")].toString(),
             chinese ? QStringLiteral("cn") : QStringLiteral("en"));
    const QList<QJsonObject> engine = linesOf(received[QStringLiteral("log")].toString());
    const QList<QJsonObject> client = linesOf(received[QStringLiteral("benefit_log")].toString());
    QCOMPARE(engine.size(), 2);
    QVERIFY(engine[0][QStringLiteral("msg")].toString().startsWith(QStringLiteral("engine fault")));
    QVERIFY(!received[QStringLiteral("log")].toString().contains(_code));
    QCOMPARE(client.size(), 2);
    QCOMPARE(client[0][QStringLiteral("msg")].toString(), QStringLiteral("client fault"));
    // Accepted: the form is empty again, the history refreshed.
    QVERIFY(state()->telegram().isEmpty());
    QVERIFY(state()->description().isEmpty());
    QCOMPARE(state()->pictures().size(), 1);
    QTRY_VERIFY(!state()->bugList().isEmpty());
}

void TestFeedback::failedReportKeepsTheForm_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("code");
    QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", "oops"}} << 1101;
    QTest::newRow("malformed JSON") << QJsonObject{{"body", "{\"code\":"}} << 1102;
    QTest::newRow("err not an integer") << QJsonObject{{"body", "{\"code\":7,\"err\":\"x\"}"}} << 7;
    QTest::newRow("err missing") << QJsonObject{{"body", "{\"code\":3,\"msg\":\"busy\"}"}} << 3;
    QTest::newRow("no reply") << QJsonObject{{"kind", "drop"}} << -1;
    QTest::newRow("refused by the server")
        << QJsonObject{{"body", "{\"code\":1,\"err\":3002,\"msg\":\"no\"}"}} << 3002;
}

void TestFeedback::failedReportKeepsTheForm() {
    QFETCH(QJsonObject, fault);
    QFETCH(int, code);
    fault[QStringLiteral("path")] = QStringLiteral("/rest/api/v1/user/bugs/report");
    QVERIFY(_devnet.fault(fault));
    fillForm();
    addPicture();
    const QList<Picture> before = state()->pictures();
    const qsizetype reports = _devnet.state()[QStringLiteral("reports")].toArray().size();
    QSignalSpy failed(_logic, &PageFeedbackLogic::reportFailed);
    _logic->submitBug(&_context);
    QVERIFY(failed.wait(20000));
    if (code >= 0)
        QCOMPARE(failed.first().at(0).toInt(), code);
    QCOMPARE(state()->telegram(), QStringLiteral("  @member  "));
    QVERIFY(!state()->description().isEmpty());
    QCOMPARE(PageFeedbackLogic::filterAndConvertToStrings(state()->pictures()),
             PageFeedbackLogic::filterAndConvertToStrings(before));
    QCOMPARE(_devnet.state()[QStringLiteral("reports")].toArray().size(), reports);
    state()->resetPictures();
}

void TestFeedback::cancelledPickChangesNothing() {
    state()->resetPictures();
    _picked.clear();
    runTask(_logic->pickImageTask(0, &_context));
    QVERIFY(_logic->canPick());
    QCOMPARE(state()->pictures().size(), 1);
    addPicture();
    QCOMPARE(state()->pictures().size(), 2);
}

void TestFeedback::contactTypedInTheFormIsSent() {
    QuickViewFixture view;
    QVERIFY(view.open(QSize(960, 720)));
    LocaleController::instance()->attachEngine(view.engine());
    fillForm();
    state()->setTelegram(QString());
    state()->setDescription(QString());
    state()->resetPictures();
    std::unique_ptr<QQuickItem> pane(view.create("import Halvo.Setting\nItem { width: 940; height: 700\n"
                                                 "  PageFeedbackBoxPage { anchors.fill: parent }\n"
                                                 "  KitOverlay { anchors.fill: parent } }",
                                                 QStringLiteral("feedback_form_test.qml")));
    QVERIFY2(pane != nullptr, qPrintable(QDebug::toString(view.errors)));
    _logic->openForm(State::BugForm);
    auto field = [&pane](const char *name) { return QmlTree::find(pane.get(), QString::fromLatin1(name)); };
    auto type = [&view](QQuickItem *item, const QString &text) {
        QmlTree::click(item);
        QTRY_VERIFY(item->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(view.view.get(), c.toLatin1());
    };

    // The member types a contact, looks at the history and comes back: the contact is still there.
    QTRY_VERIFY(field("feedbackTelegram") != nullptr);
    type(field("feedbackTelegram"), QStringLiteral("@member"));
    QCOMPARE(field("feedbackTelegram")->property("text").toString(), QStringLiteral("@member"));
    QCOMPARE(state()->telegram(), QStringLiteral("@member"));
    QmlTree::click(field("feedbackHistoryButton"));
    QTRY_VERIFY(field("feedbackTelegram") == nullptr);
    QmlTree::click(field("feedbackFormTitle"));
    QTRY_VERIFY(field("feedbackTelegram") != nullptr);
    QCOMPARE(field("feedbackTelegram")->property("text").toString(), QStringLiteral("@member"));

    // The description and a picture, then Submit: the contact is taken.
    type(field("feedbackDescription"), QStringLiteral("the node stops at night"));
    addPicture();
    QSignalSpy accepted(_logic, &PageFeedbackLogic::reportAccepted);
    QmlTree::click(field("feedbackSubmit"));
    QVERIFY2(accepted.wait(20000), qPrintable(tip()));
    const QJsonObject fields = lastReport()[QStringLiteral("fields")].toObject();
    QCOMPARE(fields[QStringLiteral("telegram_id")].toString(), QStringLiteral("@member"));
    QCOMPARE(fields[QStringLiteral("description")].toString(), QStringLiteral("the node stops at night"));
    QVERIFY2(view.errors.isEmpty(), qPrintable(QDebug::toString(view.errors)));
    _logic->backToMenu();
}

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
