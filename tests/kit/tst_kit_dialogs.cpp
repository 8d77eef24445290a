// The dialog kit's decisions: one dialog of a kind at a time, what each button does, the toast
// timing, the waiting indicator, the device-status facts and the update-dialog gate. The views
// are not involved: presses are reported to the dialog host as the views report them.
#include "bridge/NodeState.h"
#include "ManualSleeps.h"
#include "kit/BaseViewTool.h"
#include "kit/CustomToast.h"
#include "kit/DialogActionRunHelper.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogHost.h"
#include "kit/DialogSuccessfullyFailureHelper.h"
#include "kit/DialogTipHelper.h"
#include "kit/FaultGuide.h"
#include "kit/FileDialogPick.h"
#include "kit/Indicators.h"
#include "kit/KitLinks.h"
#include "kit/UrlLauncher.h"
#include "pages/home/DialogDeviceInfoHelper.h"
#include "services/DialogIP5ErrorHelper.h"
#include "services/GlobalService.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The device facts the device-status sheet reads, as a test chooses them.
struct FakeFacts {
    // The QPointer turns null by itself when the test's ManualSleeps is destroyed, so a later test
    // gets answers at once without resetting this field.
    QPointer<ManualSleeps> slowFacts;  // when set, the public IP arrives only when the test says
    QPointer<ManualSleeps> slowDevice; // when set, the device facts arrive only when the test says
    // The device-status rows are built from these keys: the device row in deviceStatusRowsInOrder
    // joins model and arch with a space, giving "Desktop x86_64", and the system row uses
    // version.release unless a "system" key is present.
    QVariantMap device{{"version", "10.0.22631"},
                       {"model", "Desktop"},
                       {"arch", "x86_64"},
                       {"version.release", "Windows 11"}};

    // QCoro tasks start running at once, so without a gate this finishes before the caller's first
    // await. With a gate it waits until the test ends that wait through ManualSleeps, not on
    // elapsed time.
    QCoro::Task<QString> userIP() {
        if (slowFacts)
            co_await KitClock::sleep(1);
        co_return QStringLiteral("203.0.113.7");
    }
    // The map is copied when the coroutine returns, so a test may edit `device` before opening the
    // sheet.
    QCoro::Task<QVariantMap> deviceInfo() {
        if (slowDevice)
            co_await KitClock::sleep(2);
        co_return device;
    }
    // Never waits, so the network row is always known by the time the sheet opens.
    QCoro::Task<QString> connectionType() { co_return QStringLiteral("ethernet"); }
};

// The node id the app-wide state holds.
void setNodeId(const QString &id) {
    // The device-status sheet reads the id from this app-wide state. An empty id means a dash in
    // the id row and no working copy button. init resets it to empty before every test.
    GlobalService::instance().upDatanodeId(id);
}

// Every helper adds its dialogs here. The tests read it as a list model whose last row is the
// topmost dialog.
DialogHost *host() {
    return DialogHost::instance();
}

// Presses `action` on the topmost dialog.
void press(const QString &action) {
    // QVERIFY returns from press only, not from the calling test. A failed check is recorded and
    // the act call below is skipped.
    QVERIFY(host()->count() > 0);
    const QModelIndex top = host()->index(host()->count() - 1);
    // Presses are sent by dialog id, taken from the row, as a view would report them, not by row
    // number.
    host()->act(top.data(DialogHost::DialogIdRole).toInt(), action);
}

// The properties a view of the topmost dialog would bind to.
QVariantMap topProps() {
    return host()->index(host()->count() - 1).data(DialogHost::PropsRole).toMap();
}

// Returning nullopt when nothing is open lets a comparison with std::optional(kind) fail cleanly
// instead of reading a row that does not exist.
std::optional<DialogKind::Kind> topKind() {
    if (host()->count() == 0)
        return std::nullopt;
    return DialogKind::Kind(host()->index(host()->count() - 1).data(DialogHost::KindRole).toInt());
}

// The QML file of the topmost dialog when it is a hosted one.
QString topHosted() {
    // An empty string when nothing is open or the top dialog is of another kind.
    return topKind() == DialogKind::Hosted ? topProps().value("source").toString() : QString();
}

// The file dialogs open on the screen.
QList<QFileDialog *> fileDialogs() {
    // The picker makes its own QFileDialog, so it is found among the top-level widgets. Hidden
    // ones are skipped, so a rejected dialog that still exists is not counted.
    QList<QFileDialog *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog != nullptr && dialog->isVisible())
            found << dialog;
    return found;
}

} // namespace

// Each test slot runs between init and cleanup. The helpers are singletons, so everything they
// keep is reset there.
class TestKitDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeFacts> env;
    // Every URL the stubbed opener receives, in order. Tests compare it with the fault-guide and
    // website links.
    QStringList launched;

private slots:
    // Each test gets fresh device facts with no slow gates.
    void init() {
        env = std::make_unique<FakeFacts>();
        FakeFacts *facts = env.get();
        // The three callables hold a raw pointer into env. cleanup clears them before the next
        // init replaces env, so they never outlive the facts they point to.
        DialogDeviceInfoHelper::setFacts({[facts] { return facts->deviceInfo(); },
                                          [facts] { return facts->connectionType(); },
                                          [facts] { return facts->userIP(); }});
        // errorSheetGuideOpensInTheMembersLanguage switches the language, so it is put back to
        // English here and again in cleanup.
        FaultGuide::setEnglish(true);
        setNodeId(QString());
        // A known empty starting value, so ipSheetClosingClearsIpError proves the clearing was
        // done by the close itself.
        NodeState::instance().setLastError(QString());
        launched.clear();
        // The stub reports every launch as opened. Tests that need a failed launch replace it.
        UrlLauncher::setOpener([this](const QUrl &url) {
            launched.append(url.toString());
            return true;
        });
    }
    void cleanup() {
        // The tip is not a host row (guardsOfDifferentKindsAreIndependent opens four things and
        // counts three), so it is closed on its own.
        host()->closeAll();
        DialogTipHelper::instance()->close();
        UrlLauncher::setOpener({});
        DialogDeviceInfoHelper::setFacts({});
        FaultGuide::setEnglish(true);
        // A file-picking test that failed early could leave its dialog on screen for the next
        // test.
        for (QFileDialog *dialog : fileDialogs())
            dialog->reject();
        // Spins the event loop until the toast entry is gone, so the next test's toast checks
        // start with no toast present.
        QTRY_VERIFY(!CustomToast::instance()->entryPresent());
    }

    // Each _data slot fills the rows that QTest feeds to the slot of the same name.
    void guardIgnoresSecondCallUntilClosed_data();
    void guardIgnoresSecondCallUntilClosed();
    void guardsOfDifferentKindsAreIndependent();
    void errorSheetShowsCodeAndMessageInBrackets();
    void errorSheetGuideOpensInTheMembersLanguage();
    void errorSheetGuideThatCannotOpenSaysSo();
    void errorSheetCanBeClosedByItsHelper();
    void ipSheetClosingClearsIpError_data();
    void ipSheetClosingClearsIpError();
    void actionRunConfirmClosesThenCalls();
    void actionRunTexts();
    void successSheetButtonClosesThenCalls();
    void confirmDialogLeavesClosingToItsOwner();
    void confirmImageDialogClosesThenCalls();
    void tipNewerReplacesOlder();
    void tipEndsThenTheNextShows_data();
    void tipEndsThenTheNextShows();
    void tipCloseWithoutToastChangesNothing();
    void tipColoursByType();
    void toastLaterOneReplacesAndKeepsItsSecond();
    void toastStartedDuringFadeOutKeepsItsView();
    void toastWithEmptyTextShowsNothing();
    void waitingIndicatorIsOneAndAlwaysCloses();
    void closingWaitingLeavesOtherDialogs();
    void deviceStatusRowsInOrder();
    void deviceStatusWithoutNodeIdHasNoCopy();
    void deviceStatusNotShownWhenViewHasGone();
    void deviceStatusIpRowSettlesOnce_data();
    void deviceStatusIpRowSettlesOnce();
    void deviceStatusLateIpLeavesNextSheetAlone();
    void deviceStatusSystemRowPrefersFullName();
    void deviceStatusCopyPutsNodeIdOnClipboard();
    void openUrlThatCannotOpenSaysSo();
    void fileDialogGivesTheChosenPathOrNothing_data();
    void fileDialogGivesTheChosenPathOrNothing();
};

using Opener = std::function<bool()>;
using Closer = std::function<void()>;
// These declarations let the std::function aliases be stored in QTest data columns and read back
// with QFETCH.
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Closer)

void TestKitDialogs::guardIgnoresSecondCallUntilClosed_data() {
    // `open` returns whether the helper actually added its dialog. `close` ends that dialog in one
    // of the ways a user or other code can.
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Closer>("close");
    // The error sheet reads the title from "error" and shows "code" and "msg" below it.
    const QVariantMap error{{"error", "Startup failed"}, {"code", 1906}, {"msg", "m"}};
    const Opener commonError = [error] {
        return DialogCommonErrorHelper::instance()->showBottomSheet(error);
    };
    const Opener ip = [] { return DialogIP5ErrorHelper::instance()->showBottomSheet(); };
    const Opener success = [] {
        return DialogSuccessfullyFailureHelper::instance()->showBottomSheet({{"title", "t"}, {"btn", "b"}});
    };
    const Opener actionRun = [] { return DialogActionRunHelper::instance()->showBottomSheet([] {}); };
    const Opener device = [] {
        // waitFor runs the event loop until the coroutine finishes, so this opener returns a plain
        // bool like the others.
        return QCoro::waitFor(DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr));
    };
    // The string literal outlives the Closer, so capturing its pointer is enough.
    auto pressing = [](const char *action) {
        return Closer([action] { press(QString::fromLatin1(action)); });
    };

    QTest::newRow("error sheet, close icon") << commonError << pressing("close");
    QTest::newRow("error sheet, cancel") << commonError << pressing("cancel");
    QTest::newRow("error sheet, fault guide") << commonError << pressing("guide");
    QTest::newRow("error sheet, closed by helper")
        << commonError << Closer([] { DialogCommonErrorHelper::instance()->closeCommonErrorDialog(); });
    // Here the dialog is removed without any of its own buttons, so the guard must notice the
    // closing from the host.
    QTest::newRow("error sheet, closed from outside") << commonError << Closer([] { host()->closeAll(); });
    QTest::newRow("ip sheet, close icon") << ip << pressing("close");
    QTest::newRow("ip sheet, cancel") << ip << pressing("cancel");
    QTest::newRow("ip sheet, fault guide") << ip << pressing("guide");
    QTest::newRow("success sheet, button") << success << pressing("button");
    QTest::newRow("action sheet, close icon") << actionRun << pressing("close");
    QTest::newRow("action sheet, cancel") << actionRun << pressing("cancel");
    QTest::newRow("action sheet, confirm") << actionRun << pressing("confirm");
    QTest::newRow("device sheet, close icon") << device << pressing("close");
    // Copy closes the sheet but leaves a floating bar, which the test removes before reopening.
    QTest::newRow("device sheet, copy") << device << pressing("copy");
}

void TestKitDialogs::guardIgnoresSecondCallUntilClosed() {
    QFETCH(Opener, open);
    QFETCH(Closer, close);
    // With a node id the copy press closes the device sheet. Without one, the sheet would stay and
    // the reopen below would be refused.
    setNodeId(QStringLiteral("node-1"));
    // Counts dialogs added to the host, proving the refused calls added nothing.
    QSignalSpy opened(host(), &DialogHost::opened);
    QVERIFY(open());
    // While the first dialog is open, further calls return false.
    QVERIFY(!open());
    QVERIFY(!open());
    QCOMPARE(opened.size(), 1);
    close();
    host()->closeAll(); // the copy's confirmation bar, if any
    // Once closed, whatever the way, the guard lets the kind open again.
    QVERIFY(open());
}

void TestKitDialogs::guardsOfDifferentKindsAreIndependent() {
    // Each helper guards only its own kind, so all four open even though the others are showing.
    QVERIFY(DialogCommonErrorHelper::instance()->showBottomSheet({{"error", "e"}}));
    QVERIFY(DialogIP5ErrorHelper::instance()->showBottomSheet());
    QVERIFY(DialogActionRunHelper::instance()->showBottomSheet([] {}));
    QVERIFY(DialogTipHelper::instance()->show({{"error", "e"}}));
    QCOMPARE(host()->count(), 3);
}

void TestKitDialogs::errorSheetShowsCodeAndMessageInBrackets() {
    bool called = false;
    // The second argument is kept for the guide path. Cancel closes the sheet without calling it.
    DialogCommonErrorHelper::instance()->showBottomSheet(
        {{"error", "Startup failed"}, {"code", 1906}, {"msg", "please start edge service first"}},
        [&called] { called = true; });
    QCOMPARE(topKind(), std::optional(DialogKind::CommonError));
    QCOMPARE(topProps().value("title").toString(), QStringLiteral("Startup failed"));
    // The code and the message are each wrapped in square brackets, e.g. 1906 becomes "[1906]".
    QCOMPARE(topProps().value("codeText").toString(), QStringLiteral("[1906]"));
    QCOMPARE(topProps().value("msgText").toString(), QStringLiteral("[please start edge service first]"));
    press("cancel");
    QCOMPARE(host()->count(), 0);
    QVERIFY(!called); // kept, not called
    // Only the guide button launches anything.
    QVERIFY(launched.isEmpty());
}

void TestKitDialogs::errorSheetGuideOpensInTheMembersLanguage() {
    // The language is read when the sheet opens, not when the guide is pressed.
    FaultGuide::setEnglish(false);
    DialogCommonErrorHelper::instance()->showBottomSheet({{"error", "e"}, {"code", 1}, {"msg", "m"}});
    FaultGuide::setEnglish(true); // the language noted at opening counts
    press("guide");
    QCOMPARE(host()->count(), 0);
    QCOMPARE(launched, QStringList{KitLinks::faultGuide(false)});

    // Opened after the switch back to English, this sheet gets the English guide.
    DialogIP5ErrorHelper::instance()->showBottomSheet();
    press("guide");
    QCOMPARE(launched.last(), KitLinks::faultGuide(true));
}

void TestKitDialogs::errorSheetGuideThatCannotOpenSaysSo() {
    // Every launch now fails.
    UrlLauncher::setOpener([](const QUrl &) { return false; });
    DialogCommonErrorHelper::instance()->showBottomSheet({{"error", "e"}, {"code", 1}, {"msg", "m"}});
    // QTest fails the test if this debug line is not printed.
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Could not launch " + KitLinks::faultGuide(true)));
    press("guide");
    QCOMPARE(host()->count(), 0); // the sheet is closed; the tip names the guide's address
    // A tip reports the failure, carrying the guide's address as its message.
    QVERIFY(DialogTipHelper::instance()->showing());
    QCOMPARE(DialogTipHelper::instance()->msg(), KitLinks::faultGuide(true));
}

void TestKitDialogs::errorSheetCanBeClosedByItsHelper() {
    // Closing when no error sheet is open neither fails nor touches other dialogs.
    DialogCommonErrorHelper::instance()->closeCommonErrorDialog(); // none open: nothing
    DialogActionRunHelper::instance()->showBottomSheet([] {});
    DialogCommonErrorHelper::instance()->showBottomSheet({{"error", "e"}});
    // Only the error sheet goes. The action sheet under it stays.
    DialogCommonErrorHelper::instance()->closeCommonErrorDialog();
    QCOMPARE(host()->count(), 1);
    QCOMPARE(topKind(), std::optional(DialogKind::ActionRun));
    QVERIFY(!DialogCommonErrorHelper::instance()->isShowing());
}

void TestKitDialogs::ipSheetClosingClearsIpError_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("close icon") << "close";
    QTest::newRow("guide") << "guide";
    QTest::newRow("cancel") << "cancel";
}

void TestKitDialogs::ipSheetClosingClearsIpError() {
    QFETCH(QString, action);
    DialogIP5ErrorHelper::instance()->showBottomSheet();
    // The IP sheet's code and message are fixed texts, bracketed like the error sheet's.
    QCOMPARE(topProps().value("codeText").toString(), QStringLiteral("[1203]"));
    QCOMPARE(topProps().value("msgText").toString(), QStringLiteral("[ipLimitErrorDes]"));
    // Set after opening, so the check below shows that closing, not opening, clears it.
    NodeState::instance().setLastError(QStringLiteral("ip limit"));
    press(action);
    QCOMPARE(NodeState::instance().lastError(), QString());
    QVERIFY(!DialogIP5ErrorHelper::instance()->isShowing());
}

void TestKitDialogs::actionRunConfirmClosesThenCalls() {
    int dialogsWhenCalled = -1;
    // Records how many dialogs exist when the callback runs. Zero shows the sheet was removed
    // first.
    DialogActionRunHelper::instance()->showBottomSheet([&] { dialogsWhenCalled = host()->count(); });
    press("confirm");
    QCOMPARE(dialogsWhenCalled, 0);

    bool called = false;
    DialogActionRunHelper::instance()->showBottomSheet([&] { called = true; });
    // Cancel drops the callback without calling it.
    press("cancel");
    QVERIFY(!called);
}

void TestKitDialogs::actionRunTexts() {
    DialogActionRunHelper::instance()->showBottomSheet([] {});
    // With default arguments the sheet uses the start texts.
    QCOMPARE(topProps().value("title").toString(), QStringLiteral("startNodeContinue"));
    QCOMPARE(topProps().value("description").toString(), QStringLiteral("bindingErrorNode"));
    press("close");
    // The third argument switches to the stop texts. A nullopt description keeps the default one
    // for that mode.
    DialogActionRunHelper::instance()->showBottomSheet([] {}, std::nullopt, false);
    QCOMPARE(topProps().value("title").toString(), QStringLiteral("stopNodeContinue"));
    QCOMPARE(topProps().value("description").toString(), QStringLiteral("stopErrorNode"));
    press("close");
    // A given description replaces the mode's default.
    DialogActionRunHelper::instance()->showBottomSheet([] {}, QStringLiteral("Stop first"), false);
    QCOMPARE(topProps().value("description").toString(), QStringLiteral("Stop first"));
}

void TestKitDialogs::successSheetButtonClosesThenCalls() {
    int dialogsWhenCalled = -1;
    // A tip dialog from BaseViewTool without a "btn" value gets "back" as its button text.
    BaseViewTool::instance()->showTipDialog({{"title", "Saved"}, {"content", "All good"}});
    QCOMPARE(topKind(), std::optional(DialogKind::SuccessfullyFailure));
    QCOMPARE(topProps().value("btn").toString(), QStringLiteral("back"));
    press("button");
    QCOMPARE(host()->count(), 0);

    // The callback runs only after the sheet is gone.
    DialogSuccessfullyFailureHelper::instance()->showBottomSheet(
        {{"title", "t"}, {"btn", "OK"}}, [&] { dialogsWhenCalled = host()->count(); });
    press("button");
    QCOMPARE(dialogsWhenCalled, 0);
}

void TestKitDialogs::confirmDialogLeavesClosingToItsOwner() {
    // The confirmation's texts as the view reads them, and each press ending the question.
    auto answered = std::make_shared<std::optional<DialogAnswer>>();
    // The task runs until ask suspends, which leaves the dialog open for the checks below.
    [](std::shared_ptr<std::optional<DialogAnswer>> into) -> QCoro::Task<> {
        *into = co_await host()->ask(nullptr, ConfirmAsk{"title", "content"});
    }(answered);
    QCOMPARE(topKind(), std::optional(DialogKind::ConfirmTip));
    QCOMPARE(topProps().value("rightText").toString(), QStringLiteral("confirmBtn"));
    QCOMPARE(topProps().value("leftText").toString(), QStringLiteral("cancelBtn"));
    // By default the confirmation shows its left, cancel, button.
    QCOMPARE(topProps().value("showLeft").toBool(), true);
    press("cancel");
    QCOMPARE(host()->count(), 0);
    // Cancel both closes the dialog and resumes the flow with a "cancel" answer.
    QCOMPARE(*answered, std::optional(DialogAnswer{QStringLiteral("cancel")}));

    // No cancel button, own label; the press closes it before the flow goes on.
    int dialogsWhenAnswered = -1;
    // Again captureless, writing through a pointer to a local that outlives the flow.
    [](int *count) -> QCoro::Task<> {
        // The last field set to false hides the left button. The third sets the right button's
        // label.
        co_await host()->ask(nullptr,
                             ConfirmAsk{"t", "c", QStringLiteral("Confirm and continue"), {}, false});
        *count = host()->count();
    }(&dialogsWhenAnswered);
    QCOMPARE(topProps().value("showLeft").toBool(), false);
    QCOMPARE(topProps().value("rightText").toString(), QStringLiteral("Confirm and continue"));
    press("confirm");
    // The flow resumes after the dialog has been removed, so it sees zero dialogs.
    QCOMPARE(dialogsWhenAnswered, 0);
}

void TestKitDialogs::confirmImageDialogClosesThenCalls() {
    int dialogsWhenCalled = -1;
    // The flow writes only on a confirmed answer.
    auto flow = [](int *count) -> QCoro::Task<> {
        const DialogAnswer answer =
            co_await host()->ask(nullptr, ConfirmImageAsk{"Title", "content", "Yes", "No"});
        if (answer.confirmed())
            *count = host()->count();
    };
    flow(&dialogsWhenCalled);
    QCOMPARE(topKind(), std::optional(DialogKind::ConfirmImage));
    QCOMPARE(topProps().value("confirmText").toString(), QStringLiteral("Yes"));
    QCOMPARE(topProps().value("cancelText").toString(), QStringLiteral("No"));
    press("confirm");
    QCOMPARE(dialogsWhenCalled, 0);
    // A marker value: a cancel answer must leave it unchanged.
    dialogsWhenCalled = 99;
    [](int *count) -> QCoro::Task<> {
        const DialogAnswer answer =
            co_await host()->ask(nullptr, ConfirmImageAsk{"Title", "content", "Yes", "No", false});
        if (answer.confirmed())
            *count = 0;
    }(&dialogsWhenCalled);
    QCOMPARE(topProps().value("cancelBtn").toBool(), false);
    press("cancel");
    QCOMPARE(dialogsWhenCalled, 99);
    QCOMPARE(host()->count(), 0);
}

void TestKitDialogs::tipNewerReplacesOlder() {
    // While this lives, each KitClock sleep becomes a gate that the test ends by index, in the
    // order the sleeps began. Each gate keeps the duration it asked for in ms.
    ManualSleeps sleeps;
    DialogTipHelper *tip = DialogTipHelper::instance();
    QSignalSpy showing(tip, &DialogTipHelper::showingChanged);
    QVERIFY(tip->show({{"error", "First"}, {"msg", "one"}}));
    // A second show while a tip is up updates the same card in place, so showingChanged fires only
    // once.
    QVERIFY(tip->show({{"error", "Second"}, {"msg", "two"}}, DialogTipHelper::Error));
    QVERIFY(tip->showing());
    QCOMPARE(showing.size(), 1); // the card stays; its texts change
    QCOMPARE(tip->title(), QStringLiteral("Second"));
    QCOMPARE(tip->msg(), QStringLiteral("two"));
    QCOMPARE(tip->color(), DialogTipHelper::colorOf(DialogTipHelper::Error));
    // Each show starts its own timer.
    QCOMPARE(sleeps.count(), 2);
    QCOMPARE(sleeps.gates[0]->ms, DialogTipHelper::displayMs);

    // A timer only ends the tip that started it.
    sleeps.end(0); // the first tip's time is over: the second keeps its own
    QVERIFY(tip->showing());
    QCOMPARE(tip->title(), QStringLiteral("Second"));
    sleeps.end(1);
    QVERIFY(!tip->showing());
}

// However the tip ends (its time, a tap, a swipe, `close`), the next one shows at once.
void TestKitDialogs::tipEndsThenTheNextShows_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("its time") << "time";
    QTest::newRow("tapped") << "tap";
    QTest::newRow("swiped away") << "swipe";
    QTest::newRow("closed") << "close";
}

void TestKitDialogs::tipEndsThenTheNextShows() {
    QFETCH(QString, how);
    ManualSleeps sleeps;
    DialogTipHelper *tip = DialogTipHelper::instance();
    // The tip takes its title from "error" and its text from "msg".
    QVERIFY(tip->show({{"error", "Invalid Binding"}, {"msg", "[1002] input should not be empty"}}));
    QVERIFY(tip->showing());
    if (how == QLatin1String("time")) {
        QVERIFY(sleeps.count() >= 1);
        QCOMPARE(sleeps.gates.last()->ms, DialogTipHelper::displayMs);
        // The display time must be between two and ten seconds.
        QVERIFY(DialogTipHelper::displayMs >= 2000 && DialogTipHelper::displayMs <= 10000);
        // Ends the newest timer, the one for this tip.
        sleeps.end(sleeps.count() - 1);
    } else if (how == QLatin1String("tap")) {
        // A tap logs "Toast <id> tapped" with the tip's toast id.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Toast %1 tapped").arg(tip->toastId())));
        tip->tapped();
    } else if (how == QLatin1String("swipe")) {
        // dismissed is the swipe-away path.
        tip->dismissed();
    } else {
        tip->close();
    }
    QVERIFY(!tip->showing());
    // After any of the four endings a new show succeeds at once.
    QVERIFY(tip->show({{"error", "Exception Prompt"}, {"msg", "next"}}));
    QVERIFY(tip->showing());
    QCOMPARE(tip->msg(), QStringLiteral("next"));
}

void TestKitDialogs::tipCloseWithoutToastChangesNothing() {
    DialogTipHelper *tip = DialogTipHelper::instance();
    QSignalSpy showing(tip, &DialogTipHelper::showingChanged);
    // Closing with no tip showing emits no change.
    tip->close();
    QCOMPARE(showing.size(), 0);
    QVERIFY(!tip->showing());
}

void TestKitDialogs::tipColoursByType() {
    // Each type has a fixed colour. Other falls back to black.
    QCOMPARE(DialogTipHelper::colorOf(DialogTipHelper::Warning), QColor("#FF6E40"));
    QCOMPARE(DialogTipHelper::colorOf(DialogTipHelper::Error), QColor("#F44336"));
    QCOMPARE(DialogTipHelper::colorOf(DialogTipHelper::Other), QColor(Qt::black));
    // The shown tip's color follows the type passed to show.
    DialogTipHelper::instance()->show({{"error", "e"}}, DialogTipHelper::Success);
    QCOMPARE(DialogTipHelper::instance()->color(), QColor("#4CAF50"));
}

void TestKitDialogs::toastLaterOneReplacesAndKeepsItsSecond() {
    ManualSleeps sleeps;
    CustomToast *toast = CustomToast::instance();
    // Each call returns a task that finishes when that toast's own part is over.
    QCoro::Task<> first = toast->toast("first");
    QCOMPARE(toast->message(), QStringLiteral("first"));
    QVERIFY(toast->showing());
    QVERIFY(toast->entryPresent());
    // The second call also moves the toast by its offset.
    QCoro::Task<> second = toast->toast("second", 12.0); // 300 ms later, say
    QCOMPARE(toast->message(), QStringLiteral("second"));
    QCOMPARE(toast->offsetY(), 12.0);
    QCOMPARE(sleeps.count(), 2);
    // Each toast asks for 1000 ms on screen.
    QCOMPARE(sleeps.gates[0]->ms, 1000);

    sleeps.end(0); // the first toast's second is over: it must not hide the second toast
    // The first task finishes even though its text is no longer the one showing.
    QVERIFY(first.isReady());
    QVERIFY(toast->showing());
    QCOMPARE(toast->message(), QStringLiteral("second"));

    sleeps.end(1); // the second toast's own second
    // After its own time the second toast hides, then waits 400 ms for its fade.
    QVERIFY(!toast->showing());
    // During the fade the toast is hidden but its entry is still present.
    QVERIFY(toast->entryPresent()); // fading out
    QCOMPARE(sleeps.count(), 3);
    QCOMPARE(sleeps.gates[2]->ms, 400);
    sleeps.end(2);
    QVERIFY(!toast->entryPresent());
    // The second task ends only after its fade.
    QVERIFY(second.isReady());
}

void TestKitDialogs::toastStartedDuringFadeOutKeepsItsView() {
    ManualSleeps sleeps;
    CustomToast *toast = CustomToast::instance();
    // The fire-and-forget form. Gate 0 is its display time.
    toast->showToast("first");
    sleeps.end(0);
    QVERIFY(!toast->showing()); // fading out, gate 1 is the fade
    // A toast started during the fade shows again at once. Gate 2 is its display time.
    toast->showToast("second");
    QVERIFY(toast->showing());
    sleeps.end(1); // the first toast's fade ends: the second toast keeps its view
    QVERIFY(toast->entryPresent());
    QVERIFY(toast->showing());
    // Gate 2 ends the second toast's display and gate 3 its fade. Only then is the entry gone.
    sleeps.end(2);
    sleeps.end(3);
    QVERIFY(!toast->entryPresent());
}

void TestKitDialogs::toastWithEmptyTextShowsNothing() {
    ManualSleeps sleeps;
    QSignalSpy changed(CustomToast::instance(), &CustomToast::messageChanged);
    // Empty text changes nothing and starts no timer.
    CustomToast::instance()->showToast(QString());
    QCOMPARE(changed.size(), 0);
    QVERIFY(!CustomToast::instance()->entryPresent());
    QCOMPARE(sleeps.count(), 0);
}

void TestKitDialogs::waitingIndicatorIsOneAndAlwaysCloses() {
    Indicators *indicators = Indicators::instance();
    // While a waiting indicator is open, another call returns the same id and only changes its
    // text.
    const int first = indicators->showWaiting("restarting");
    const int second = indicators->showWaiting("Modifying...");
    QCOMPARE(first, second);
    QCOMPARE(host()->count(), 1);
    QCOMPARE(topProps().value("text").toString(), QStringLiteral("Modifying..."));
    // Closing removes the single waiting row.
    indicators->closesWaiting();
    QCOMPARE(host()->count(), 0);
    indicators->closesWaiting();              // already closed: nothing
    // The id stays readable after closing.
    QCOMPARE(indicators->waitingId(), first); // kept after closing
    // A new indicator after closing gets a new id.
    QVERIFY(indicators->showWaiting("again") != first);
}

void TestKitDialogs::closingWaitingLeavesOtherDialogs() {
    Indicators::instance()->showWaiting("waiting");
    DialogCommonErrorHelper::instance()->showBottomSheet({{"error", "e"}, {"code", 1}, {"msg", "m"}});
    // Only the waiting row is removed. The error sheet stays.
    Indicators::instance()->closesWaiting();
    QCOMPARE(host()->count(), 1);
    QCOMPARE(topKind(), std::optional(DialogKind::CommonError));
}

void TestKitDialogs::deviceStatusRowsInOrder() {
    // A non-empty id, so the copy button is shown.
    setNodeId(QStringLiteral("abcdef0123456789"));
    // A null view still lets the sheet open.
    QVERIFY(QCoro::waitFor(DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr)));
    QCOMPARE(topHosted(), DialogDeviceInfoHelper::source);
    const QVariantMap props = topProps();
    QCOMPARE(props.value("title").toString(), QStringLiteral("device_status"));
    QStringList labels, values;
    for (const QVariant &row : props.value("rows").toList()) {
        labels << row.toMap().value("label").toString();
        values << row.toMap().value("value").toString();
    }
    // Six rows in this fixed order. The id row is at index 2 and the IP row is last.
    QCOMPARE(labels, (QStringList{"versionNumber", "deviceInformation", "deviceID", "operatingSystem",
                                  "currentNetworkType", "userIPAddress"}));
    QCOMPARE(values, (QStringList{"10.0.22631", "Desktop x86_64", "abcdef0123456789", "Windows 11",
                                  "ethernet", "203.0.113.7"}));
    // The copy button is shown because the node id is not empty.
    QVERIFY(props.value("showCopy").toBool());
    QCOMPARE(props.value("note").toString(), QStringLiteral("device_info_des"));
}

void TestKitDialogs::deviceStatusWithoutNodeIdHasNoCopy() {
    // init left the node id empty.
    QVERIFY(QCoro::waitFor(DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr)));
    QVERIFY(!topProps().value("showCopy").toBool());
    // A dash, and a word on when the id comes.
    const QVariantMap idRow = topProps().value("rows").toList().at(2).toMap();
    QCOMPARE(idRow.value("value").toString(), QStringLiteral("-"));
    QCOMPARE(idRow.value("hint").toString(), QStringLiteral("deviceIdAfterFirstStart"));
    // With no id, copy does nothing and the sheet stays.
    press("copy"); // nothing to copy: the sheet stays
    QCOMPARE(topHosted(), DialogDeviceInfoHelper::source);
}

void TestKitDialogs::deviceStatusNotShownWhenViewHasGone() {
    ManualSleeps sleeps;
    // The helper stops while reading the device facts, before any dialog exists.
    env->slowDevice = &sleeps;
    auto *view = new QObject;
    QCoro::Task<bool> task = DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(view);
    // Exactly one wait: the helper is suspended inside deviceInfo.
    QCOMPARE(sleeps.pending(), 1); // reading the device facts
    // A second call while the first is still reading is refused, logs this line and returns false.
    QTest::ignoreMessage(QtDebugMsg, "showDeviceStatusBottomSheet:");
    QVERIFY(!QCoro::waitFor(DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr)));
    // The view goes away while the helper waits. When the read finishes, the helper opens nothing
    // and its task yields false.
    delete view;
    sleeps.end(0);
    QVERIFY(task.isReady());
    QVERIFY(!QCoro::waitFor(task));
    QCOMPARE(host()->count(), 0);
    // The guard is released, so a later call can open the sheet.
    QVERIFY(!DialogDeviceInfoHelper::instance()->isShowing());
}

namespace {

// The IP row is the last row of the topmost device sheet, found by its QML source so other dialogs
// on top do not matter.
QVariantMap ipRow() {
    return host()
        ->props(host()->topmostHosted(DialogDeviceInfoHelper::source))
        .value("rows")
        .toList()
        .last()
        .toMap();
}

} // namespace

void TestKitDialogs::deviceStatusIpRowSettlesOnce_data() {
    // The waits in the order they begin: 0 the IP lookup, 1 the bound on it.
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("shown");
    // The address arrives in time and is shown.
    QTest::newRow("address before the bound") << 0 << "203.0.113.7";
    // The bound runs out first, so the row settles on "Unknown".
    QTest::newRow("bound before the address") << 1 << "Unknown";
}

void TestKitDialogs::deviceStatusIpRowSettlesOnce() {
    QFETCH(int, first);
    QFETCH(QString, shown);
    ManualSleeps sleeps;
    env->slowFacts = &sleeps;
    setNodeId(QStringLiteral("node-1"));
    // The sheet is open before the address is known, the IP row saying it is being looked up.
    QCoro::Task<bool> task = DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr);
    // The task is done while the address is still pending: the sheet does not wait for it.
    QVERIFY(task.isReady());
    QVERIFY(QCoro::waitFor(task));
    QCOMPARE(topHosted(), DialogDeviceInfoHelper::source);
    QCOMPARE(ipRow().value("value").toString(), QStringLiteral("loading"));
    QVERIFY(ipRow().value("pending").toBool());
    // Two waits: the IP lookup and its bound.
    QCOMPARE(sleeps.count(), 2);
    QCOMPARE(sleeps.gates[1]->ms, DialogDeviceInfoHelper::ipLookupBoundMs);
    // The bound is 20000 ms.
    QCOMPARE(DialogDeviceInfoHelper::ipLookupBoundMs, 20000);

    // Whichever wait ends first settles the row and clears its pending flag.
    sleeps.end(first);
    QCOMPARE(ipRow().value("value").toString(), shown);
    QVERIFY(!ipRow().value("pending").toBool());
    sleeps.end(1 - first); // the later one changes nothing
    QCOMPARE(ipRow().value("value").toString(), shown);
    // The other rows are untouched.
    QCOMPARE(topProps().value("rows").toList().at(2).toMap().value("value").toString(),
             QStringLiteral("node-1"));
}

void TestKitDialogs::deviceStatusLateIpLeavesNextSheetAlone() {
    ManualSleeps sleeps;
    env->slowFacts = &sleeps;
    // The first sheet starts a lookup and a bound that are still running when it is closed.
    QVERIFY(QCoro::waitFor(DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr)));
    press("close");
    QCOMPARE(host()->count(), 0);
    QVERIFY(QCoro::waitFor(DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr)));
    // Gates 0 and 1 belong to the first sheet and gates 2 and 3 to the second, in the order they
    // began.
    QCOMPARE(sleeps.count(), 4);
    sleeps.end(0); // the first sheet's address arrives late
    sleeps.end(1); // and its bound ends
    // Late results from the closed sheet leave the new sheet's row loading.
    QCOMPARE(ipRow().value("value").toString(), QStringLiteral("loading"));
    // The second sheet's own lookup fills its row.
    sleeps.end(2);
    QCOMPARE(ipRow().value("value").toString(), QStringLiteral("203.0.113.7"));
}

void TestKitDialogs::deviceStatusSystemRowPrefersFullName() {
    // When "system" is present, it is shown instead of version.release. The release is set to a
    // number here only to differ from it.
    env->device.insert("system", "Debian GNU/Linux 12 (bookworm)");
    env->device.insert("version.release", 12);
    QVERIFY(QCoro::waitFor(DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr)));
    QCOMPARE(topProps().value("rows").toList().at(3).toMap().value("value").toString(),
             QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
}

void TestKitDialogs::deviceStatusCopyPutsNodeIdOnClipboard() {
    // The floating bar's timer must be a gate the test can end.
    ManualSleeps sleeps;
    setNodeId(QStringLiteral("node-42"));
    QCoro::Task<bool> task = DialogDeviceInfoHelper::instance()->showDeviceStatusBottomSheet(nullptr);
    QVERIFY(QCoro::waitFor(task));
    press("copy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("node-42"));
    // Copy closes the sheet and shows a floating bar confirming the copy.
    QCOMPARE(topKind(), std::optional(DialogKind::FloatingBar));
    QCOMPARE(topProps().value("text").toString(), QStringLiteral("copiedPasteboard"));
    QCOMPARE(host()->count(), 1); // the sheet itself closed
    // The bar asks for 2000 ms. Ending that wait removes it.
    QCOMPARE(sleeps.gates.last()->ms, 2000);
    sleeps.end(sleeps.count() - 1);
    QCOMPARE(host()->count(), 0);
}

void TestKitDialogs::openUrlThatCannotOpenSaysSo() {
    // An accepted URL goes to the opener and shows no dialog.
    QVERIFY(BaseViewTool::instance()->openUrl(nullptr, "https://halvo.network/x"));
    QCOMPARE(host()->count(), 0);

    // This URL never reaches the opener (launched keeps only the first). The call returns false
    // and shows a Message dialog with the URL as its message.
    QVERIFY(!BaseViewTool::instance()->openUrl(nullptr, "file:///etc/hosts"));
    QCOMPARE(topKind(), std::optional(DialogKind::Message));
    QCOMPARE(topProps().value("title").toString(), QStringLiteral("openUrlError"));
    QCOMPARE(topProps().value("message").toString(), QStringLiteral("file:///etc/hosts"));
    QVERIFY(!DialogTipHelper::instance()->showing()); // one report, not a tip on top of it
    QCOMPARE(launched, QStringList{"https://halvo.network/x"});
    // The message dialog's back button closes it.
    press("back");
    QCOMPARE(host()->count(), 0);

    // jumpToWeb logs the URL it launches.
    QTest::ignoreMessage(QtDebugMsg, "launchURL: https://halvo.network/docs");
    QVERIFY(BaseViewTool::instance()->jumpToWeb(this, "https://halvo.network/docs"));
    // The official website comes from KitLinks.
    QVERIFY(BaseViewTool::instance()->openOfficialWebsite(nullptr));
    QCOMPARE(launched.last(), KitLinks::officialWebsite());
}

void TestKitDialogs::fileDialogGivesTheChosenPathOrNothing_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("accept");
    QTest::newRow("a picture chosen") << false << true;
    QTest::newRow("a folder chosen") << true << true;
    QTest::newRow("cancelled") << false << false;
}

void TestKitDialogs::fileDialogGivesTheChosenPathOrNothing() {
    QFETCH(bool, folder);
    QFETCH(bool, accept);
    // A temporary folder holding an empty .png gives the existing-file picker a real file to
    // select. The folder is removed when the test ends.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("shot.png"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // In folder mode the answer is the folder's absolute path.
    const QString target = folder ? QDir(dir.path()).absolutePath() : picture;

    std::optional<QString> chosen;
    // QCoro::connect calls the lambda when the pick finishes without blocking, so the test can
    // work the dialog meanwhile.
    QCoro::connect(folder ? FileDialogPick::pick(QFileDialog::Directory, QString(), QFileDialog::ShowDirsOnly)
                          : FileDialogPick::pick(QFileDialog::ExistingFile, QStringLiteral("Images (*.png)")),
                   this, [&chosen](QString path) { chosen = path; });
    // Waits, spinning the event loop, until the picker's dialog is visible.
    QTRY_COMPARE(fileDialogs().size(), 1);
    QFileDialog *dialog = fileDialogs().constFirst();
    // Watches the dialog so the test can see it being deleted after it answers.
    const QPointer<QFileDialog> shown(dialog);
    QCOMPARE(dialog->fileMode(), folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    QCOMPARE(dialog->testOption(QFileDialog::ShowDirsOnly), folder);
    // With no filter given, the folder picker gets the default "All Files (*)".
    QCOMPARE(dialog->nameFilters(), folder ? QStringList{QStringLiteral("All Files (*)")}
                                           : QStringList{QStringLiteral("Images (*.png)")});
    // Nothing is reported before the dialog is answered.
    QVERIFY(!chosen);
    if (accept) {
        dialog->setDirectory(dir.path());
        dialog->selectFile(target);
        static_cast<QDialog *>(dialog)->accept(); // as the Open button does
    } else {
        // Rejecting stands for the user pressing Cancel.
        dialog->reject();
    }
    QTRY_VERIFY(chosen.has_value());
    // Cancelling still delivers an answer, an empty string, rather than none.
    QCOMPARE(*chosen, accept ? target : QString());
    // The dialog goes once it has answered.
    QTRY_VERIFY(shown.isNull());
}

// Creates the application object that the file dialogs and the clipboard need, then runs every
// slot.
QTEST_MAIN(TestKitDialogs)
#include "tst_kit_dialogs.moc"
