// The binding page against the real engine and a local network: which codes pass the check,
// the start offered while the node is stopped (cancelled, failing, succeeding with the node id
// loaded), the confirmation closed, every failure of the chain with its code and message, one
// chain at a time, a full binding (preferences, reward model, badge, page), a binding made
// elsewhere reported by a poll, and no identity code or signature in any log or debug line.
#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "http/ClientAddresses.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "kit/Indicators.h"
#include "logs/LogManager.h"
#include "services/BindingCode.h"
#include "services/GlobalService.h"
#include "services/LangTranslations.h"
#include "services/LocaleController.h"
#include "startup/AppWiring.h"
#include "store/PreferencesHelper.h"

#include "BindingTestSupport.h"
#include "DevnetProcess.h"
#include "HomeTestSupport.h"
#include "QmlTree.h"
#include "RunTask.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "startup/QmlPlugins.h"

using namespace std::chrono_literals;
using namespace BindingTestSupport;

namespace {
// Every message that passes through Qt's message handler from initTestCase on; the last case
// searches it for secrets.
QStringList recorded;
// The handler installed before recordMessage, so messages still reach it; cleanupTestCase puts it
// back.
QtMessageHandler previousHandler = nullptr;

// Keeps the message text, then forwards the same type, context and text to the earlier handler, if
// there was one.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    recorded << message;
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}
} // namespace

class TestBinding : public QObject {
    Q_OBJECT

    DevnetProcess devnet;
    // Receives a copy of the client's assets prepared by the local network; HALVO_ASSETS_DIR is
    // then pointed at this copy.
    QTemporaryDir assets;
    // Made the current folder of the process in initTestCase.
    QTemporaryDir work;
    std::unique_ptr<LogManager> logs;
    std::unique_ptr<DaemonBridge> bridge;
    // Declared after bridge because it is built from bridge.get(); members are destroyed in
    // reverse order, so miner goes before bridge.
    std::unique_ptr<MinerBridge> miner;
    QQuickView *view = nullptr;
    QQuickItem *root = nullptr;
    QStringList secrets; // every identity code of the run

    // Looked up through the QML tree on each call, so it is null until the binding page has
    // loaded.
    StateBindingWidget *state() const { return bindingState(root); }
    QString code(const QString &userId) {
        // Asks the local network to issue a code for the account. If the reply holds no data.code,
        // the result is an empty string. Each code is kept in secrets.
        const QString issued = issueCode(devnet, userId).value(QStringLiteral("code")).toString();
        secrets << issued;
        return issued;
    }
    // Types the text and presses Connect.
    bool press(const QString &text) {
        // Returns false when the page is not there; otherwise returns what bindAccount returns,
        // which is false while an attempt is already running.
        StateBindingWidget *s = state();
        if (s == nullptr)
            return false;
        s->setCodeText(text);
        return s->bindAccount();
    }
    // The attempt ended with the error sheet: its code and message.
    void expectError(int code, const QString &message) {
        // Waits for the attempt to end before looking for the sheet. The code and message are
        // shown in brackets, so code 1026 gives codeText "[1026]".
        QTRY_VERIFY(!state()->busy());
        const int id = dialog(DialogKind::CommonError);
        QVERIFY(id != 0);
        QCOMPARE(prop(id, "title"), QStringLiteral("Invalid Binding"));
        QCOMPARE(prop(id, "codeText"), QStringLiteral("[%1]").arg(code));
        QCOMPARE(prop(id, "msgText"), QStringLiteral("[%1]").arg(message));
    }
    void confirmBinding(bool confirm) {
        // Waits until the confirmation is open, then either confirms it or closes it with its
        // close icon.
        QTRY_VERIFY(bindingDialog() != 0);
        DialogHost::instance()->act(bindingDialog(), confirm ? "confirm" : "close");
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void confirmationAnswersOnlyItsButton_data();
    void confirmationAnswersOnlyItsButton();
    void codeValidity_data();
    void codeValidity();
    void cancelledStartStartsNothing();
    void failedStartShowsTheEngineError();
    void startOfferedThenClosingTheConfirmationBindsNothing();
    void failures_data();
    void failures();
    void signFailures_data();
    void signFailures();
    void secondPressStartsNoSecondChain();
    void pastedCodeWithBlanksIsBound_data();
    void pastedCodeWithBlanksIsBound();
    void fullBinding();
    void accountBoundElsewhereSwitchesThePage();
    void noSecretInAnyLogOrDebugLine();
};

void TestBinding::initTestCase() {
    // Translations, preferences and wiring come first, because the bridges and the page built
    // below rely on them.
    LangTranslations::instance();
    PreferencesHelper::init();
    AppWiring::install();
    QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
    QVERIFY(assets.isValid() && work.isValid());
    // The source folder is read from HALVO_ASSETS_DIR before the next line points that variable at
    // the copy, so later readers of the variable see the copy.
    QVERIFY2(devnet.clientAssets(qEnvironmentVariable("HALVO_ASSETS_DIR"), assets.path()),
             qPrintable(devnet.errorText()));
    qputenv("HALVO_ASSETS_DIR", QFile::encodeName(assets.path()));
    ClientAddresses::setCurrent(
        ClientAddresses::fromToml(QDir(assets.path()).filePath("client.toml"), ClientAddresses::defaults()));
    // The engine's home folder is removed so that the node starts with no id;
    // startOfferedThenClosingTheConfirmationBindsNothing checks that the id is empty.
    QVERIFY(QDir(DaemonBridge::edgeHomeDir()).removeRecursively());
    QVERIFY(QDir::setCurrent(work.path()));

    // The client's daily log files, and every line of the run recorded.
    logs = std::make_unique<LogManager>();
    runTask(logs->init());
    // Installed after the log manager is set up, so every later line is both written to the log
    // files and recorded.
    previousHandler = qInstallMessageHandler(recordMessage);

    bridge = std::make_unique<DaemonBridge>();
    bridge->setRetryDelay(300ms);
    bridge->setNodeState(&NodeState::instance());
    runTask(bridge->loadDaemonConfig());
    miner = std::make_unique<MinerBridge>(bridge.get());
    miner->init(bridge->cfgs());
    // Registered so that the page finds the real bridges; several cases swap in a scripted bridge
    // for a while and then register the real one again.
    ServiceRegistry::use<DaemonBridge>(bridge.get());
    ServiceRegistry::use<MinerBridge>(miner.get());

    view = new QQuickView;
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    LocaleController::instance()->attachEngine(view->engine());
    view->resize(1200, 760);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    root = loadHome(view);
    QVERIFY(root);
    // Opens the binding page from the rail. The waits make sure the page's state exists and
    // listens for the account, and that it starts unbound.
    QmlTree::click(QmlTree::find(root, "railItem1"));
    QTRY_VERIFY(state() != nullptr);
    QTRY_VERIFY(state()->accountListenerRegistered());
    QVERIFY(!state()->bound());
}

void TestBinding::cleanupTestCase() {
    // Dialogs are closed before the view that shows them is deleted.
    DialogHost::instance()->closeAll();
    delete root;
    delete view;
    // Stops the daemon only if a case started it.
    if (bridge && bridge->nodeState().running())
        runTask(bridge->stopDaemon());
    // Unregistered here, while the bridges still exist; the unique_ptr members are destroyed only
    // after this function returns.
    ServiceRegistry::use<MinerBridge>(nullptr);
    ServiceRegistry::use<DaemonBridge>(nullptr);
    qInstallMessageHandler(previousHandler);
    devnet.stop();
}

void TestBinding::cleanup() {
    // Runs after each case: closes every dialog and tip, clears the network's injected faults, and
    // resets the transfer timeout that the "short" failure row lowers to 1s.
    DialogHost::instance()->closeAll();
    DialogTipHelper::instance()->close();
    devnet.request("DELETE", QStringLiteral("/control/faults"));
    miner->setTransferTimeout(60s);
}

// The confirm button confirms and the close icon declines.
void TestBinding::confirmationAnswersOnlyItsButton_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirm binding") << "confirm" << true;
    QTest::newRow("close icon") << "close" << false;
}

void TestBinding::confirmationAnswersOnlyItsButton() {
    QFETCH(QString, action);
    QFETCH(bool, confirmed);
    std::optional<bool> answered;
    // The coroutine runs up to co_await and suspends there with the dialog open. answered is set
    // only when the dialog is acted on, and the comparison right after act() shows that this
    // happens before act() returns.
    [](std::optional<bool> *into) -> QCoro::Task<> {
        const DialogAnswer answer = co_await DialogHost::instance()->ask(
            nullptr, DialogKind::Hosted,
            BindingAsk{QStringLiteral("m@example.org"), QStringLiteral("0xabc")}.props());
        *into = answer.confirmed();
    }(&answered);
    const int id = bindingDialog();
    QVERIFY(id != 0);
    QCOMPARE(prop(id, "email"), QStringLiteral("m@example.org"));
    QCOMPARE(prop(id, "walletAddress"), QStringLiteral("0xabc"));
    QVERIFY(!answered);
    DialogHost::instance()->act(id, action);
    QVERIFY(!DialogHost::instance()->isOpen(id));
    QCOMPARE(answered, std::optional(confirmed));
}

// The version is the character at index 14 and the variant is the one at index 19. In
// "3f2b8c1e-4d5a-4b6c-9d7e-…" they are '4' and '9'. The "no hyphens" and "chinese" rows are still
// 36 characters long, so they fail on form, not on length.
void TestBinding::codeValidity_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("version 4") << "3f2b8c1e-4d5a-4b6c-9d7e-0a1b2c3d4e5f" << true;
    QTest::newRow("upper case") << "3F2B8C1E-4D5A-4B6C-9D7E-0A1B2C3D4E5F" << true;
    QTest::newRow("nil") << "00000000-0000-0000-0000-000000000000" << true;
    QTest::newRow("version 8, variant b") << "3f2b8c1e-4d5a-8b6c-bd7e-0a1b2c3d4e5f" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("surrounding blanks") << " 3f2b8c1e-4d5a-4b6c-9d7e-0a1b2c3d4e5f " << false;
    QTest::newRow("35 characters") << "3f2b8c1e-4d5a-4b6c-9d7e-0a1b2c3d4e5" << false;
    QTest::newRow("37 characters") << "3f2b8c1e-4d5a-4b6c-9d7e-0a1b2c3d4e5f0" << false;
    QTest::newRow("variant c") << "3f2b8c1e-4d5a-4b6c-cd7e-0a1b2c3d4e5f" << false;
    QTest::newRow("variant f") << "3f2b8c1e-4d5a-4b6c-fd7e-0a1b2c3d4e5f" << false;
    QTest::newRow("version 9") << "3f2b8c1e-4d5a-9b6c-9d7e-0a1b2c3d4e5f" << false;
    QTest::newRow("not hex") << "3f2b8c1e-4d5a-4b6c-9d7e-0a1b2c3d4e5g" << false;
    QTest::newRow("no hyphens") << "3f2b8c1e4d5a4b6c9d7e0a1b2c3d4e5f0000" << false;
    QTest::newRow("chinese") << QString::fromUtf8("三f2b8c1e-4d5a-4b6c-9d7e-0a1b2c3d4e5f") << false;
    QTest::newRow("pasted with a newline") << "3f2b8c1e-4d5a-4b6c-\n9d7e-0a1b2c3d4e5f" << false;
    QTest::newRow("ending in a line break") << "3f2b8c1e-4d5a-4b6c-9d7e-0a1b2c3d4e5f\n" << false;
}

void TestBinding::codeValidity() {
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(BindingCode::isValid(code), valid);
}

void TestBinding::cancelledStartStartsNothing() {
    // This case expects the node to be stopped.
    QVERIFY(!bridge->nodeState().running());
    // A valid code while the node is stopped brings up the offer to start it. Cancelling that
    // offer must end the attempt with no node running and no dialog left open.
    QVERIFY(press(code(QStringLiteral("cancel@example.net"))));
    QTRY_VERIFY(dialog(DialogKind::ConfirmTip) != 0);
    const int offer = dialog(DialogKind::ConfirmTip);
    QCOMPARE(prop(offer, "title"), QStringLiteral("Start node and continue"));
    DialogHost::instance()->act(offer, "cancel");
    QTRY_VERIFY(!state()->busy());
    QVERIFY(!bridge->nodeState().running());
    QCOMPARE(DialogHost::instance()->count(), 0);
}

void TestBinding::failedStartShowsTheEngineError() {
    // The real engine starts wherever it runs: its refusal comes from the scripted one.
    HomeTestSupport::ScriptedBridge scripted;
    scripted.engine.pushTimes("startDaemon", ScriptedEngine::fail(1005, "start refused by the test"), 3);
    ServiceRegistry::use<DaemonBridge>(&scripted.bridge);
    QVERIFY(press(code(QStringLiteral("nostart@example.net"))));
    QTRY_VERIFY(dialog(DialogKind::ConfirmTip) != 0);
    DialogHost::instance()->act(dialog(DialogKind::ConfirmTip), "confirm");
    // Allows 30s for the attempt to end after the refused starts.
    QTRY_VERIFY_WITH_TIMEOUT(!state()->busy(), 30000);
    ServiceRegistry::use<DaemonBridge>(bridge.get());
    QVERIFY(!scripted.bridge.nodeState().running());
    // The waiting indicator is closed, and signing is never asked for after a failed start.
    QVERIFY(!DialogHost::instance()->isOpen(Indicators::instance()->waitingId()));
    expectError(1005, ErrorCode::getErrorMessage(1005, QStringLiteral("start refused by the test")));
    QCOMPARE(scripted.engine.count("sign"), 0);
}

void TestBinding::startOfferedThenClosingTheConfirmationBindsNothing() {
    QVERIFY(bridge->cfgs().id().isEmpty());
    const QString issued = code(QStringLiteral("close@example.net"));
    // Blanks around the code are trimmed before it is checked and sent.
    QVERIFY(press(QStringLiteral("  ") + issued + QStringLiteral("\t")));
    QCOMPARE(state()->codeText(), issued);
    QTRY_VERIFY(dialog(DialogKind::ConfirmTip) != 0);
    DialogHost::instance()->act(dialog(DialogKind::ConfirmTip), "confirm");
    // The node starts and its id is loaded before signing; the account of the code is shown.
    QTRY_VERIFY_WITH_TIMEOUT(bindingDialog() != 0, 60000);
    QVERIFY(bridge->nodeState().running());
    QVERIFY(!bridge->cfgs().id().isEmpty());
    QCOMPARE(miner->nodeId, bridge->cfgs().id());
    QCOMPARE(GlobalService::instance().nodeId(), bridge->cfgs().id());
    const int confirm = bindingDialog();
    QCOMPARE(prop(confirm, "email"), QStringLiteral("close@example.net"));
    QVERIFY(prop(confirm, "walletAddress").startsWith(QStringLiteral("hv1")));

    // Declining here leaves the node running, which failures requires, while nothing is bound at
    // the network or stored in the preferences.
    confirmBinding(false);
    QTRY_VERIFY(!state()->busy());
    QVERIFY(!state()->bound());
    QVERIFY(miner->minerInfo.account.isEmpty());
    QCOMPARE(devnetNode(devnet, miner->nodeId).value("bound_code").toString(), QString());
    QVERIFY(!PreferencesHelper::getString(QStringLiteral("userCode")).has_value());
}

void TestBinding::failures_data() {
    // text "issue" stands for a freshly issued code. fault is a rule sent to the network's
    // /control/faults. setup "short" lowers the transfer timeout, "used" binds the code to another
    // device first, and "bound" binds this device first.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QJsonObject none;
    // Adds the request path to the rest of a fault rule.
    auto rule = [](const char *path, QJsonObject rest) {
        rest.insert(QStringLiteral("path"), QString::fromLatin1(path));
        return rest;
    };
    QTest::newRow("empty field") << "" << none << "" << 1002 << "input should not be empty";
    // Blanks are trimmed, so a field holding only blanks counts as empty.
    QTest::newRow("blanks only") << "   " << none << "" << 1002 << "input should not be empty";
    QTest::newRow("not a code") << "not-a-code" << none << "" << 1300 << "identity's format is invalid";
    QTest::newRow("variant c") << "3f2b8c1e-4d5a-4b6c-cd7e-0a1b2c3d4e5f" << none << "" << 1300
                               << "identity's format is invalid";
    QTest::newRow("chinese") << QString::fromUtf8("身份码") << none << "" << 1300
                             << "identity's format is invalid";
    QTest::newRow("not issued") << "3f2b8c1e-4d5a-4b6c-9d7e-0a1b2c3d4e5f" << none << "" << 1026
                                << "Invalid binding code";
    QTest::newRow("query server down")
        << "issue" << rule("/nodeinfo/query_code", {{"kind", "drop"}}) << "" << -2 << "Network Error";
    QTest::newRow("query answers 500")
        << "issue" << rule("/nodeinfo/query_code", {{"status", 500}}) << "" << -2 << "Network Error";
    QTest::newRow("query malformed JSON")
        << "issue"
        << rule("/nodeinfo/query_code", {{"body", "{\"code\":"}, {"content_type", "application/json"}}) << ""
        << -2 << "Network Error";
    // The query hangs for 5000ms while the "short" setup allows only 1s, so the timeout ends the
    // query first.
    QTest::newRow("query slower than the limit")
        << "issue" << rule("/nodeinfo/query_code", {{"kind", "hang"}, {"delay_ms", 5000}}) << "short" << -2
        << "Network Error";
    QTest::newRow("binding answers 500")
        << "issue" << rule("/nodeinfo/binding", {{"status", 500}}) << "" << -2 << "Network Error";
    QTest::newRow("code used by another device")
        << "issue" << none << "used" << 1029 << "Identity code has been used";
    QTest::newRow("device already bound") << "issue" << none << "bound" << 1025 << "Device already bound";
}

void TestBinding::failures() {
    QFETCH(QString, text);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, setup);
    QFETCH(int, code);
    QFETCH(QString, message);
    QVERIFY(bridge->nodeState().running());
    if (text == QLatin1String("issue"))
        text = this->code(QStringLiteral("failure@example.net"));
    if (!fault.isEmpty())
        QVERIFY(control(devnet, QStringLiteral("/control/faults"), fault));
    if (setup == QLatin1String("short"))
        miner->setTransferTimeout(1s);
    if (setup == QLatin1String("used")) {
        // Another device holds the code.
        const QJsonObject other{{QStringLiteral("public_key"), QString(64, QLatin1Char('a'))}};
        const QJsonObject made =
            devnet.request("POST", QStringLiteral("/control/node"), QJsonDocument(other).toJson())
                .json()
                .value("data")
                .toObject();
        QVERIFY(control(devnet, QStringLiteral("/control/bind"),
                        {{"node_id", made.value("node_id")}, {"code", text}}));
    }
    if (setup == QLatin1String("bound"))
        QVERIFY(
            control(devnet, QStringLiteral("/control/bind"),
                    {{"node_id", miner->nodeId}, {"code", this->code(QStringLiteral("other@example.net"))}}));

    QVERIFY(press(text));
    // The confirmation is reached only when the failure lies after it: at the binding call, or for
    // a code or device that is already bound. Format errors and query failures end the attempt
    // before the confirmation.
    if (fault.value("path").toString() == QLatin1String("/nodeinfo/binding") ||
        setup == QLatin1String("used") || setup == QLatin1String("bound"))
        confirmBinding(true);
    if (code == 1002) {
        // An empty field is a warning tip, not the error sheet.
        QTRY_VERIFY(!state()->busy());
        QVERIFY(DialogTipHelper::instance()->showing());
        QCOMPARE(DialogTipHelper::instance()->title(), QStringLiteral("Invalid Binding"));
        // For example "[1002] input should not be empty".
        QCOMPARE(DialogTipHelper::instance()->msg(), QStringLiteral("[%1] %2").arg(code).arg(message));
        QCOMPARE(dialog(DialogKind::CommonError), 0);
    } else {
        expectError(code, message);
    }
    QVERIFY(!state()->bound());
    // The binding made for the "bound" row is undone, so that the check below and the later cases
    // find the device unbound.
    if (setup == QLatin1String("bound"))
        QVERIFY(control(devnet, QStringLiteral("/control/bind"), {{"node_id", miner->nodeId}, {"code", ""}}));
    QCOMPARE(devnetNode(devnet, miner->nodeId).value("bound_code").toString(), QString());
}

void TestBinding::signFailures_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // A known code shows the message from ErrorCode's table, an unknown code shows the engine's
    // own text, and a reply that cannot be read becomes 1301.
    QTest::newRow("engine code known") << ScriptedEngine::fail(1011, "private key error") << 1011
                                       << ErrorCode::getErrorMessage(1011, "private key error");
    QTest::newRow("engine code unknown: its own message")
        << ScriptedEngine::fail(4242, "key store locked") << 4242 << "key store locked";
    QTest::newRow("reply not readable") << "not json" << 1301 << "unreadable reply";
}

void TestBinding::signFailures() {
    QFETCH(QString, reply);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The real engine signs whatever it is given: its refusals come from the scripted one.
    HomeTestSupport::ScriptedBridge scripted;
    // The scripted bridge is set up with the node's execution state before the press, so the
    // attempt goes on to signing.
    scripted.bridge.updateEdgeExeState(true, true);
    scripted.engine.push("sign", reply);
    ServiceRegistry::use<DaemonBridge>(&scripted.bridge);
    QVERIFY(press(code == 0 ? QString() : this->code(QStringLiteral("sign@example.net"))));
    expectError(code, message);
    ServiceRegistry::use<DaemonBridge>(bridge.get());
    // Once the real bridge is registered again, the shared NodeState gets its running and online
    // flags back before the next case.
    NodeState::instance().apply(bridge->nodeState().running(), bridge->nodeState().online());
}

void TestBinding::secondPressStartsNoSecondChain() {
    const QString issued = code(QStringLiteral("twice@example.net"));
    QVERIFY(press(issued));
    // The first press starts an attempt at once, and a second press is refused while the attempt
    // is busy.
    QVERIFY(state()->busy());
    QVERIFY(!state()->bindAccount());
    QTRY_VERIFY(bindingDialog() != 0);
    // Still one attempt: pressing again while the confirmation is open starts nothing.
    QVERIFY(!state()->bindAccount());
    // Only the confirmation of the first attempt is open.
    QCOMPARE(DialogHost::instance()->count(), 1);
    confirmBinding(false);
    QTRY_VERIFY(!state()->busy());
}

void TestBinding::pastedCodeWithBlanksIsBound_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Each row surrounds the code with blanks, tabs or line breaks, as a copied code might be.
    QTest::newRow("a blank before") << " "
                                    << "";
    QTest::newRow("blanks around") << "  "
                                   << "   ";
    QTest::newRow("a line break after") << ""
                                        << "\n";
    QTest::newRow("a tab before, a line break after") << "\t"
                                                      << "\r\n";
}

void TestBinding::pastedCodeWithBlanksIsBound() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QString issued = code(QStringLiteral("paste@example.net"));
    // The form is shown only while the device is unbound.
    QTRY_VERIFY(QmlTree::find(root, "UnBindingWidget") != nullptr);
    QQuickItem *field = QmlTree::find(root, "codeField");
    QVERIFY(field != nullptr);
    field->setProperty("text", QString());
    QGuiApplication::clipboard()->setText(before + issued + after);
    // Pasting through the field's own paste method runs the same trimming as a user's paste does.
    QVERIFY(QMetaObject::invokeMethod(field, "paste"));
    // The whole code is in the field, without what surrounded it.
    QCOMPARE(field->property("text").toString(), issued);
    QCOMPARE(state()->codeText(), issued);

    QmlTree::click(QmlTree::find(root, "connectButton"));
    // Run alone, the node is still stopped: the offer to start it first is taken.
    QTRY_VERIFY(dialog(DialogKind::ConfirmTip) != 0 || bindingDialog() != 0);
    // The offer appears only when the node is not running, for example when this case runs alone.
    if (const int offer = dialog(DialogKind::ConfirmTip))
        DialogHost::instance()->act(offer, "confirm");
    QTRY_VERIFY_WITH_TIMEOUT(bindingDialog() != 0, 60000);
    confirmBinding(true);
    QTRY_VERIFY(!state()->busy());
    QCOMPARE(dialog(DialogKind::CommonError), 0);
    QVERIFY(state()->bound());
    QCOMPARE(devnetNode(devnet, miner->nodeId).value("bound_code").toString(), issued);

    // Unbound at the network again, so that the next case finds the form.
    QVERIFY(control(devnet, QStringLiteral("/control/bind"), {{"node_id", miner->nodeId}, {"code", ""}}));
    miner->minerInfo.account.clear();
    miner->minerInfo.notify(QStringLiteral("account"));
    QTRY_VERIFY(QmlTree::find(root, "UnBindingWidget") != nullptr);
}

void TestBinding::fullBinding() {
    IndexPageState *index = indexState(root);
    // The rail's badge is shown while the device is unbound.
    QVERIFY(index->tokenBadge());
    const QJsonObject issued = issueCode(devnet, QStringLiteral("ada@example.net"));
    const QString theCode = issued.value("code").toString();
    secrets << theCode;
    QVERIFY(press(theCode));
    confirmBinding(true);
    QTRY_VERIFY(!state()->busy());
    QCOMPARE(dialog(DialogKind::CommonError), 0);
    QVERIFY(state()->bound());
    QCOMPARE(miner->minerInfo.account, QStringLiteral("ada@example.net"));
    QCOMPARE(miner->minerInfo.walletAddress, issued.value("wallet_address").toString());
    QCOMPARE(miner->minerInfo.code, theCode);
    // Both the code and the account are stored in the preferences.
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userCode")), std::optional<QString>(theCode));
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userAddress")),
             std::optional<QString>(QStringLiteral("ada@example.net")));
    QCOMPARE(devnetNode(devnet, miner->nodeId).value("bound_code").toString(), theCode);
    // The rail's badge is gone and the page shows the bound account, without a restart.
    QVERIFY(!index->tokenBadge());
    // The page switches to the bound view on its own, with no restart.
    QTRY_VERIFY(QmlTree::find(root, "BindingWidget") != nullptr);
    QCOMPARE(QmlTree::text(root, "boundAccount"), QStringLiteral("ada@example.net"));
    QCOMPARE(QmlTree::text(root, "boundCode"), theCode);
    QVERIFY(QmlTree::find(root, "UnBindingWidget") == nullptr);
}

void TestBinding::accountBoundElsewhereSwitchesThePage() {
    // The device is unbound at the network: the next poll names no account and the page
    // shows the form again.
    QVERIFY(control(devnet, QStringLiteral("/control/bind"), {{"node_id", miner->nodeId}, {"code", ""}}));
    runTask(miner->pullInfo());
    QCOMPARE(miner->minerInfo.account, QString());
    // value_or("?") makes a missing preference fail the check, so the poll must store an empty
    // account rather than remove the key.
    QCOMPARE(PreferencesHelper::getString(QStringLiteral("userAddress")).value_or(QStringLiteral("?")),
             QString());
    QTRY_VERIFY(QmlTree::find(root, "UnBindingWidget") != nullptr);
    QVERIFY(indexState(root)->tokenBadge());

    // Bound elsewhere (the network's own page): the next poll reports it and the page switches.
    const QString elsewhere = code(QStringLiteral("grace@example.net"));
    QVERIFY(
        control(devnet, QStringLiteral("/control/bind"), {{"node_id", miner->nodeId}, {"code", elsewhere}}));
    runTask(miner->pullInfo());
    QCOMPARE(miner->minerInfo.account, QStringLiteral("grace@example.net"));
    QTRY_VERIFY(QmlTree::find(root, "BindingWidget") != nullptr);
    QCOMPARE(QmlTree::text(root, "boundAccount"), QStringLiteral("grace@example.net"));
    QVERIFY(!indexState(root)->tokenBadge());
}

void TestBinding::noSecretInAnyLogOrDebugLine() {
    // The node's signatures of the codes (the same key signs them the same way).
    QStringList signatures;
    // The signatures are made again now; the same key gives the same signature for the same code,
    // so these are the strings the attempts produced.
    for (const QString &secret : secrets) {
        const QString signature = runTask(bridge->sign(secret)).signature;
        QVERIFY(signature.size() > 32);
        signatures << signature;
    }
    // The attempts printed their steps, the signature masked.
    QVERIFY(recorded.contains(QStringLiteral("bind :nodeSign=***")));
    QVERIFY(recorded.contains(QStringLiteral("bind :bindingAccount=code=0")));

    // Saving and then waiting 300ms flushes what the log manager still holds into its files before
    // they are read.
    runTask(logs->saveLogEntry(QList<LogEntry>{}));
    logs->saveCollected();
    QTest::qWait(300);
    // The engine's log and every file under the client's log folder are searched, together with
    // every recorded message.
    QStringList files{DaemonBridge::edgeLogPath()};
    QDirIterator it(LogManager::getLogDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    QString everything = recorded.join(QLatin1Char('\n'));
    int logBytes = 0;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            logBytes += bytes.size();
            everything += QString::fromUtf8(bytes);
        }
    }
    // Ensures the search below does not pass only because there was nothing to search.
    QVERIFY2(logBytes > 0, "the run wrote no log to look into");
    QVERIFY(everything.contains(QStringLiteral("binding:")));
    for (const QString &secret : secrets + signatures) {
        // Each code and signature is looked for in any letter case and in percent-encoded form. A
        // failure prints only the first 8 characters.
        QVERIFY2(!everything.contains(secret, Qt::CaseInsensitive), qPrintable(secret.left(8)));
        QVERIFY2(!everything.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret))),
                 qPrintable(secret.left(8)));
    }
}

// Creates the application the view needs, then runs the slots in order.
QTEST_MAIN(TestBinding)
#include "tst_binding.moc"
