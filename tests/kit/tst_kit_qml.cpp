// Every view of the kit loads without QML errors, headless: the dialogs and sheets through the
// overlay as the helpers open them, and the small shared views on their own.
#include "kit/CustomToast.h"
#include "kit/DialogActionRunHelper.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogHost.h"
#include "kit/DialogKind.h"
#include "kit/DialogSuccessfullyFailureHelper.h"
#include "kit/DialogTipHelper.h"
#include "kit/Indicators.h"
#include "kit/WindowPresence.h"
#include "pages/binding/BindingAsk.h"
#include "pages/home/DialogDeviceInfoHelper.h"
#include "services/DialogIP5ErrorHelper.h"
#include "services/GlobalService.h"

#include "ManualSleeps.h"
#include "QmlTree.h"
#include "QuickViewFixture.h"

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <functional>

#include "startup/QmlPlugins.h"

namespace {
// The device-status sheet's facts without asking the network for the public address.
QCoro::Task<QString> noPublicIp() {
    // Being a coroutine, this completes with the fixed text as soon as it is awaited, so the sheet
    // can fill in its address field without delay.
    co_return QStringLiteral("Unknown");
}

// Walks only the visual item tree under root, the parent before its children, and returns the
// first item with that objectName. A null root, or no match, gives null.
QQuickItem *findNamed(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

// Only visible QQuickText items are gathered, in tree order. isVisible reports effective
// visibility, so labels under a hidden parent are skipped as well, even though their subtree is
// still walked.
void collectTexts(QQuickItem *root, QStringList &texts) {
    if (!root)
        return;
    if (root->isVisible() && root->inherits("QQuickText"))
        texts << root->property("text").toString();
    for (QQuickItem *child : root->childItems())
        collectTexts(child, texts);
}
} // namespace

using Opener = std::function<void()>;
// Registers the std::function type so each data row can carry the action that opens its dialog.
Q_DECLARE_METATYPE(Opener)

class TestKitQml : public QObject {
    Q_OBJECT

    QuickViewFixture fixture;
    // A reference into the fixture's list, so the QML errors gathered during loading can be
    // cleared and checked straight from the tests.
    QList<QQmlError> &errors = fixture.errors;

    // Every view is created under the same file name inside the fixture's window; each test checks
    // the returned item for null before using it.
    QQuickItem *load(const QByteArray &qml) {
        return fixture.create(qml, QStringLiteral("kit_test_view.qml"));
    }

private slots:
    // The window is as large as the overlays the tests load, so positions such as the tip card's x
    // can be compared against its width.
    void initTestCase() { QVERIFY(fixture.open({1200, 760})); }
    void cleanupTestCase() {
        DialogHost::instance()->closeAll();
        fixture.close();
    }
    void init() { errors.clear(); }
    // Shared singletons are reset after every test: all dialogs and the tip are closed, and the
    // device facts and node id are cleared. This stops one row's state from reaching the next.
    // Errors still listed are printed so a failure shows which QML complained.
    void cleanup() {
        DialogHost::instance()->closeAll();
        DialogTipHelper::instance()->close();
        DialogDeviceInfoHelper::setFacts({});
        GlobalService::instance().upDatanodeId(QString());
        for (const QQmlError &error : std::as_const(errors))
            qWarning().noquote() << error.toString();
    }

    void overlayShowsEachDialog_data();
    void overlayShowsEachDialog();
    void toastsShowInTheOverlay();
    void tipCardEndsAndGivesWay();
    void everyDialogKindHasAView();
    void sharedViewsLoad_data();
    void sharedViewsLoad();
    void countdownColumnsAndSeparators();
    void textScrollMovesOnlyWhenTooWide();
    void spinnersTurnOnlyWhileTheWindowIsSeen_data();
    void spinnersTurnOnlyWhileTheWindowIsSeen();
    void tooltipOpensAgainAndAgain();
    void steppedPictureFollowsTheClockWhileSeen_data();
    void steppedPictureFollowsTheClockWhileSeen();
};

// Each row opens a dialog through its helper or through DialogHost, then names the object the
// overlay should show and one text that must be visible in it, such as the error code in brackets.
void TestKitQml::overlayShowsEachDialog_data() {
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("expectedText");
    QTest::newRow("error sheet") << Opener([] {
        DialogCommonErrorHelper::instance()->showBottomSheet(
            {{"error", "Startup failed"}, {"code", 1906}, {"msg", "please start edge service first"}});
    }) << "ErrorSheet"
                                 << "[1906]";
    QTest::newRow("ip sheet") << Opener([] { DialogIP5ErrorHelper::instance()->showBottomSheet(); })
                              << "ErrorSheet"
                              << "[1203]";
    QTest::newRow("success sheet") << Opener([] {
        DialogSuccessfullyFailureHelper::instance()->showBottomSheet(
            {{"title", "Saved"}, {"content", "Done"}, {"btn", "Back"}});
    }) << "SuccessfullyFailureSheet"
                                   << "Saved";
    QTest::newRow("action sheet") << Opener([] { DialogActionRunHelper::instance()->showBottomSheet([] {}); })
                                  << "ActionRunSheet"
                                  << "startNodeContinue";
    QTest::newRow("device sheet") << Opener([] {
        // The facts are replaced so the public address comes from noPublicIp, and the node id is
        // set so the sheet can show it as its text.
        DialogDeviceInfoHelper::setFacts({{}, {}, &noPublicIp});
        GlobalService::instance().upDatanodeId(QStringLiteral("0123456789abcdef"));
        DialogDeviceInfoHelper::instance()->showDeviceStatus(nullptr);
    }) << "DeviceStatusSheet"
                                  << "0123456789abcdef";
    QTest::newRow("confirm dialog") << Opener([] {
        DialogHost::instance()->openAsk(ConfirmAsk{"Friendly Reminder", "Restart?"});
    }) << "ConfirmTipDialog"
                                    << "Restart?";
    QTest::newRow("confirm image dialog") << Opener([] {
        DialogHost::instance()->openAsk(ConfirmImageAsk{"Careful", "Sure?", "Yes", "No"});
    }) << "ConfirmImageDialog"
                                          << "Careful";
    QTest::newRow("message") << Opener([] { Indicators::instance()->showMessage("Oops", "https://x"); })
                             << "MessageDialog"
                             << "Oops";
    QTest::newRow("waiting") << Opener([] { Indicators::instance()->showWaiting("Modifying..."); })
                             << "CustomLoadingDialog"
                             << "Modifying...";
    QTest::newRow("binding") << Opener([] {
        DialogHost::instance()->openAsk(DialogKind::Hosted, BindingAsk{"m@example.org", "0xabc"}.props());
    }) << "BindingDialog"
                             << "m@example.org";
}

// Flow: a fresh overlay is loaded and the opener runs. The test waits for the named view and
// checks its visible texts, then closes everything and waits until the view is gone before
// deleting the overlay. A failure message lists every text that was found.
void TestKitQml::overlayShowsEachDialog() {
    QFETCH(Opener, open);
    QFETCH(QString, objectName);
    QFETCH(QString, expectedText);
    QQuickItem *overlay = load("KitOverlay { width: 1200; height: 760 }");
    QVERIFY(overlay);
    open();
    QTRY_VERIFY(findNamed(overlay, objectName));
    QQuickItem *dialog = findNamed(overlay, objectName);
    QVERIFY(dialog->isVisible());
    QStringList texts;
    collectTexts(dialog, texts);
    QVERIFY2(texts.contains(expectedText), qPrintable(texts.join(" | ")));
    DialogHost::instance()->closeAll();
    QTRY_VERIFY(!findNamed(overlay, objectName));
    delete overlay;
    QVERIFY(errors.isEmpty());
}

// A kind the overlay has no view for would open an invisible dialog that nobody can close.
void TestKitQml::everyDialogKindHasAView() {
    QQuickItem *overlay = load("KitOverlay { width: 1200; height: 760 }");
    QVERIFY(overlay);
    const QMetaEnum kinds = QMetaEnum::fromType<DialogKind::Kind>();
    for (int i = 0; i < kinds.keyCount(); ++i) {
        const auto kind = DialogKind::Kind(kinds.value(i));
        QVariant view;
        QVERIFY(QMetaObject::invokeMethod(overlay, "viewFor", Q_RETURN_ARG(QVariant, view),
                                          Q_ARG(QVariant, int(kind))));
        QVERIFY2(view.value<QObject *>() != nullptr, kinds.key(i));
    }
    delete overlay;
    QVERIFY(errors.isEmpty());
}

// The tip card must appear in the right half of the 1200-wide overlay (x above 600). The toast
// text appears alongside it, and the toast's entry must leave by itself within 10 seconds.
void TestKitQml::toastsShowInTheOverlay() {
    QQuickItem *overlay = load("KitOverlay { width: 1200; height: 760 }");
    QVERIFY(overlay);
    DialogTipHelper::instance()->show({{"error", "Warning title"}, {"msg", "details"}});
    QQuickItem *card = findNamed(overlay, "tipCard");
    QVERIFY(card);
    QTRY_VERIFY(card->isVisible());
    QVERIFY(card->x() > 600); // at the right
    CustomToast::instance()->showToast("Saved");
    QQuickItem *text = findNamed(overlay, "toastText");
    QVERIFY(text);
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(text->property("text").toString(), QStringLiteral("Saved"));
    QTRY_VERIFY_WITH_TIMEOUT(!CustomToast::instance()->entryPresent(), 10000);
    delete overlay;
    QVERIFY(errors.isEmpty());
}

// The tip card in the overlay: a newer tip replaces the texts of the one shown, a tap on the card
// dismisses it, and left alone it goes once its time is over.
void TestKitQml::tipCardEndsAndGivesWay() {
    // While this object lives, the timed waits started by the helpers are kept as gates with their
    // durations and end only when the test ends them. The tip's display time is therefore stepped
    // by hand rather than waited out.
    ManualSleeps sleeps;
    QQuickItem *overlay = load("KitOverlay { width: 1200; height: 760 }");
    QVERIFY(overlay);
    QQuickItem *card = findNamed(overlay, "tipCard");
    QVERIFY(card);
    DialogTipHelper *tip = DialogTipHelper::instance();

    tip->show({{"error", "Invalid Binding"}, {"msg", "[1002] input should not be empty"}});
    QTRY_VERIFY(card->isVisible());
    // A second tip while the first is showing only swaps the texts; the card never hides in
    // between.
    tip->show({{"error", "Exception Prompt"}, {"msg", "The upload speed cannot be less than 10MB"}});
    QTRY_VERIFY(QmlTree::texts(card).contains("The upload speed cannot be less than 10MB"));
    QVERIFY(!QmlTree::texts(card).contains("[1002] input should not be empty"));
    QVERIFY(card->isVisible());

    // The tap is expected to log a debug line with the tip's id, and ignoreMessage must be in
    // place before the click happens.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Toast %1 tapped").arg(tip->toastId())));
    // The test waits for full opacity so the click lands on a card that takes input.
    QTRY_COMPARE(card->opacity(), 1.0); // faded in: the tap lands on it
    QmlTree::click(card);
    QVERIFY(!tip->showing());
    QTRY_VERIFY(!card->isVisible());

    tip->show({{"error", "Exception Prompt"}, {"msg", "Submit failed"}});
    QTRY_VERIFY(card->isVisible());
    // The last gate is the tip's display time; ending it stands for the time running out, after
    // which the tip is no longer showing.
    QCOMPARE(sleeps.gates.last()->ms, DialogTipHelper::displayMs);
    sleeps.end(sleeps.count() - 1);
    QVERIFY(!tip->showing());
    QTRY_VERIFY(!card->isVisible());
    delete overlay;
    QVERIFY(errors.isEmpty());
}

// Each row is one small view on its own; the test only loads it, lets it run 50 ms and expects no
// QML errors.
void TestKitQml::sharedViewsLoad_data() {
    QTest::addColumn<QByteArray>("qml");
    QTest::newRow("LoadingWidget") << QByteArray("LoadingWidget { radius: 25; strokeWidth: 5 }");
    QTest::newRow("GradientCircularProgressIndicator") << QByteArray("GradientCircularProgressIndicator {}");
    QTest::newRow("SlidingBox") << QByteArray("SlidingBox {}");
    QTest::newRow("TextScroll") << QByteArray("TextScroll { width: 200; desc: 'notice' }");
    QTest::newRow("CustomRichText") << QByteArray(
        "CustomRichText { source: 'Total [#<color=FF8800,fontSize=14>42#] points' }");
    QTest::newRow("ImageWidget asset")
        << QByteArray("ImageWidget { width: 40; path: 'assets/images/error.png' }");
    QTest::newRow("ImageWidget tinted")
        << QByteArray("ImageWidget { width: 40; path: 'assets/images/close.svg'; color: 'red' }");
    QTest::newRow("ImageWidget empty") << QByteArray("ImageWidget { width: 40; path: '' }");
    QTest::newRow("TextWidget") << QByteArray("TextWidget { text: 'hello'; size: 12; decoration: 1 }");
    QTest::newRow("JumpToWebText") << QByteArray("JumpToWebText { url: 'https://halvo.network'; "
                                                 "CustomTooltip { text: 'tip'; Text { text: 'link' } } }");
    QTest::newRow("CustomTooltip") << QByteArray(
        "CustomTooltip { text: 'tip'; direction: 'bottom'; Rectangle { width: 20; height: 20 } }");
    QTest::newRow("ConfirmButton") << QByteArray("ConfirmButton { text: 'OK'; width: 200 }");
    QTest::newRow("CountdownTimer") << QByteArray("CountdownTimer { values: ['05', '12', '09'] }");
    QTest::newRow("CloseIcon") << QByteArray("CloseIcon {}");
    QTest::newRow("TextLink") << QByteArray("TextLink { text: 'Cancel' }");
}

void TestKitQml::sharedViewsLoad() {
    QFETCH(QByteArray, qml);
    QQuickItem *item = load(qml);
    QVERIFY(item);
    QTest::qWait(50);
    delete item;
    QVERIFY(errors.isEmpty());
}

// Four values give columns labelled hours, minutes, seconds and an empty fourth label, with ":"
// after every column but the last. A single value gives one column and no separator.
void TestKitQml::countdownColumnsAndSeparators() {
    QQuickItem *four = load("CountdownTimer { values: ['05', '12', '09', '01'] }");
    QVERIFY(four);
    QStringList texts;
    collectTexts(four, texts);
    QCOMPARE(texts, (QStringList{"05", "hours", ":", "12", "minutes", ":", "09", "seconds", ":", "01", ""}));
    QQuickItem *one = load("CountdownTimer { values: ['42'] }");
    texts.clear();
    collectTexts(one, texts);
    QCOMPARE(texts, (QStringList{"42", "hours"}));
    delete four;
    delete one;
    QVERIFY(errors.isEmpty());
}

// A width of 400 holds "short", but 60 cannot hold the long notice. So only the wide one doubles
// its text with a blank between the copies and moves its scrollView's contentX above 0.
void TestKitQml::textScrollMovesOnlyWhenTooWide() {
    QQuickItem *narrow = load("TextScroll { width: 400; height: 20; desc: 'short' }");
    QQuickItem *wide =
        load("TextScroll { width: 60; height: 20; desc: 'a notice far too long for its strip' }");
    QVERIFY(narrow && wide);
    // The wide one doubles its text and starts scrolling; the narrow one stays still.
    auto shown = [](QQuickItem *scroller) {
        QStringList texts;
        collectTexts(scroller, texts);
        return texts.value(0);
    };
    QTRY_COMPARE(shown(wide),
                 QStringLiteral("a notice far too long for its strip a notice far too long for its strip"));
    QTRY_VERIFY(findNamed(wide, "scrollView")->property("contentX").toDouble() > 0);
    QCOMPARE(shown(narrow), QStringLiteral("short"));
    QCOMPARE(findNamed(narrow, "scrollView")->property("contentX").toDouble(), 0.0);
    delete narrow;
    delete wide;
    QVERIFY(errors.isEmpty());
}

// An animated picture steps through its frames at its own delay on the window's one animation
// clock, fitted to its item with its proportions kept, and holds its frame while the window cannot
// be seen, while it is hidden or while it is told not to animate; a still picture never ticks.
void TestKitQml::steppedPictureFollowsTheClockWhileSeen_data() {
    QTest::addColumn<QString>("asset");
    QTest::addColumn<int>("delay");
    QTest::newRow("node picture, 80 ms") << QStringLiteral("assets/images/node_start.gif") << 80;
    QTest::newRow("award badge, 90 ms") << QStringLiteral("assets/images/hot1-1-sill.gif") << 90;
}

// The delay read from each picture must match its row: 80 ms for one asset and 90 ms for the
// other.
void TestKitQml::steppedPictureFollowsTheClockWhileSeen() {
    QFETCH(QString, asset);
    QFETCH(int, delay);
    QQuickItem *item = load("SteppedPicture { width: 230; height: 230; source: KitFormat.assetUrl('" +
                            asset.toUtf8() + "') }");
    QVERIFY(item);
    QCOMPARE(item->property("status").toInt(), 1);
    QCOMPARE(item->property("delay").toInt(), delay);
    QVERIFY(item->property("frameCount").toInt() > 1);
    QVERIFY(item->property("ticking").toBool());
    QSet<int> seen;
    // The comma expression records the current frame on every retry and passes once three
    // different frames have been seen, which shows the picture advancing.
    QTRY_VERIFY((seen.insert(item->property("currentFrame").toInt()), seen.size() > 2));

    // This waits 300 ms, several frame delays at 80 or 90 ms each, and passes only if ticking is
    // off and the frame has not changed.
    auto holds = [item] {
        const int frame = item->property("currentFrame").toInt();
        QTest::qWait(300);
        return !item->property("ticking").toBool() && item->property("currentFrame").toInt() == frame;
    };
    WindowPresence::instance()->setOnScreen(false);
    QVERIFY(holds());
    WindowPresence::instance()->setOnScreen(true);
    QVERIFY(item->property("ticking").toBool());
    item->setVisible(false);
    QVERIFY(holds());
    item->setVisible(true);
    item->setProperty("animating", false);
    QVERIFY(holds());
    item->setProperty("animating", true);
    QVERIFY(item->property("ticking").toBool());

    // Pointing the source at this test's own source file gives something that is not a picture,
    // and afterwards the item must stop ticking.
    item->setProperty("source", QUrl::fromLocalFile(QFINDTESTDATA("tst_kit_qml.cpp")));
    QCOMPARE(item->property("status").toInt(), 3);
    QVERIFY(!item->property("ticking").toBool());
    delete item;
    QVERIFY(errors.isEmpty());
}

// A full application main, unlike the GUI-less one in the other test file, because these views
// need a window. The functions defined below were declared in the class, so their place after the
// macro is fine.
QTEST_MAIN(TestKitQml)
void TestKitQml::spinnersTurnOnlyWhileTheWindowIsSeen_data() {
    QTest::addColumn<QByteArray>("qml");
    QTest::newRow("LoadingWidget") << QByteArray("LoadingWidget { radius: 25; strokeWidth: 5 }");
    QTest::newRow("LoadingRing") << QByteArray("LoadingRing { width: 40; height: 40 }");
}

// The ring must turn in whole steps of 24 degrees (360/15), with a tolerance of 1e-6 for floating
// error. Its turning stops when the window is reported off screen, resumes when it is back, and
// stops again when the item is hidden.
void TestKitQml::spinnersTurnOnlyWhileTheWindowIsSeen() {
    QFETCH(QByteArray, qml);
    QQuickItem *item = load(qml);
    QVERIFY(item);
    QQuickItem *ring = findNamed(item, "turningRing");
    QObject *turn = item->findChild<QObject *>("steppedTurn");
    QVERIFY(ring && turn);
    QTRY_VERIFY(ring->rotation() != 0);
    // Whole steps of a 15-step turn, never a smooth angle.
    const double step = 360.0 / 15;
    QVERIFY(std::abs(ring->rotation() / step - std::round(ring->rotation() / step)) < 1e-6);

    WindowPresence::instance()->setOnScreen(false);
    QVERIFY(!turn->property("running").toBool());
    WindowPresence::instance()->setOnScreen(true);
    QVERIFY(turn->property("running").toBool());
    item->setVisible(false);
    QVERIFY(!turn->property("running").toBool());
    delete item;
    QVERIFY(errors.isEmpty());
}

// A tooltip shown, hidden until its popup has left the window and a frame has been drawn, and
// shown again, many times over: each showing draws the card and its tail afresh.
void TestKitQml::tooltipOpensAgainAndAgain() {
    // The tooltip fills a 40 by 40 item at 100,100, so the mouse at 120,120 is over it and at
    // 600,600 is away from it.
    QQuickItem *item = load("Item { x: 100; y: 100; width: 40; height: 40\n"
                            "  CustomTooltip { anchors.fill: parent; text: 'a tip'; direction: 'right'\n"
                            "    Rectangle { width: 40; height: 40 } } }");
    QVERIFY(item);
    QObject *popup = nullptr;
    // The popup is looked up among all QObject descendants because a popup is not a visual child
    // item, so findNamed could not reach it.
    for (QObject *child : item->findChildren<QObject *>())
        if (child->inherits("QQuickPopup"))
            popup = child;
    QVERIFY(popup);
    QQuickView *view = fixture.view.get();
    QSignalSpy frames(view, &QQuickWindow::frameSwapped);
    // Twelve rounds of showing and hiding; each round must build the card's tail again.
    for (int round = 0; round < 12; ++round) {
        QTest::mouseMove(view, QPoint(120, 120));
        QTRY_VERIFY(popup->property("visible").toBool());
        QQuickItem *card = popup->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY(findNamed(card, "tooltipTail") != nullptr);
        QTest::mouseMove(view, QPoint(600, 600));
        QTRY_VERIFY(!popup->property("visible").toBool());
        // The frame after the popup left the window releases what drew it.
        frames.clear();
        view->update();
        QVERIFY(frames.wait());
    }
    delete item;
    QVERIFY(errors.isEmpty());
}

#include "tst_kit_qml.moc"
