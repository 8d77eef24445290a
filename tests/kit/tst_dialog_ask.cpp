// The awaited ask of the dialog host: a flow asks, awaits, and acts on the answer in one
// function. Each case opens two asks at once, ends the first one some way, and checks that each
// awaiting coroutine is resumed once with its own answer, that nothing resumes a coroutine whose
// owner is gone, and that the second ask is untouched until it is answered in turn.
#include "kit/DialogActionRunHelper.h"
#include "kit/DialogAsk.h"
#include "kit/DialogHost.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

DialogHost *host() {
    return DialogHost::instance();
}

// What a flow saw: the answers its code after the ask received, and whether it was ended
// because its owner went away.
struct Record {
    std::vector<DialogAnswer> answers;
    int ownerGone = 0;
    int otherFailures = 0;
};

// A confirm-then-act flow as the client writes them.
QCoro::Task<> askingFlow(QObject *owner, bool image, QString title, std::shared_ptr<Record> record) {
    try {
        DialogAnswer answer;
        if (image)
            answer =
                co_await host()->ask(owner, ConfirmImageAsk{title, QStringLiteral("content"),
                                                            QStringLiteral("Yes"), QStringLiteral("No")});
        else
            answer = co_await host()->ask(owner, ConfirmAsk{title, QStringLiteral("content")});
        record->answers.push_back(answer);
    } catch (const DialogOwnerGone &) {
        ++record->ownerGone;
    } catch (...) {
        ++record->otherFailures;
    }
}

int topId() {
    return host()->index(host()->count() - 1).data(DialogHost::DialogIdRole).toInt();
}

} // namespace

class TestDialogAsk : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { host()->closeAll(); }

    void askEndsOnceWithItsAnswer_data();
    void askEndsOnceWithItsAnswer();
    void answerOfADialogThatIsNotOpenIsClosed();
    void propsKeepTheViewsKeys();
    void actionSheetAsksOneAtATime();
    void hostedViewKeepsItsFile();
};

void TestDialogAsk::askEndsOnceWithItsAnswer_data() {
    QTest::addColumn<bool>("image");
    QTest::addColumn<QString>("ending"); // what ends the first ask
    QTest::addColumn<QString>("action"); // the first flow's answer ("" closed)
    QTest::addColumn<bool>("gone");      // the first flow ended with its owner instead

    for (const bool image : {false, true}) {
        const char *kind = image ? "image" : "tip";
        QTest::addRow("%s: confirm pressed", kind) << image << "confirm"
                                                   << "confirm" << false;
        QTest::addRow("%s: cancel pressed", kind) << image << "cancel"
                                                  << "cancel" << false;
        QTest::addRow("%s: closed by close", kind) << image << "close"
                                                   << "" << false;
        QTest::addRow("%s: closed by closeAll", kind) << image << "closeAll"
                                                      << "" << false;
        QTest::addRow("%s: owner gone", kind) << image << "ownerGone"
                                              << "" << true;
    }
}

void TestDialogAsk::askEndsOnceWithItsAnswer() {
    QFETCH(bool, image);
    QFETCH(QString, ending);
    QFETCH(QString, action);
    QFETCH(bool, gone);

    auto firstOwner = new QObject;
    QObject secondOwner;
    auto first = std::make_shared<Record>();
    auto second = std::make_shared<Record>();
    // Un-awaited on purpose: they end when the member answers.
    askingFlow(firstOwner, image, QStringLiteral("first"), first);
    const int firstId = topId();
    askingFlow(&secondOwner, image, QStringLiteral("second"), second);
    const int secondId = topId();
    QCOMPARE(host()->count(), 2);
    QVERIFY(firstId != secondId);
    QVERIFY(first->answers.empty() && second->answers.empty());

    if (ending == QLatin1String("close"))
        host()->close(firstId);
    else if (ending == QLatin1String("closeAll"))
        host()->closeAll();
    else if (ending == QLatin1String("ownerGone"))
        delete firstOwner;
    else
        host()->act(firstId, ending);

    QVERIFY(!host()->isOpen(firstId));
    QCOMPARE(first->otherFailures, 0);
    if (gone) {
        QCOMPARE(first->ownerGone, 1);
        QVERIFY(first->answers.empty()); // the code after the ask never ran
    } else {
        QCOMPARE(first->ownerGone, 0);
        QCOMPARE(first->answers.size(), size_t(1));
        QCOMPARE(first->answers.front().action, action);
        QCOMPARE(first->answers.front().closed(), action.isEmpty());
        QCOMPARE(first->answers.front().confirmed(), action == QLatin1String("confirm"));
    }
    // A later press on the closed dialog, or closing it again, resumes nobody.
    host()->act(firstId, QStringLiteral("confirm"));
    host()->close(firstId);
    QCOMPARE(first->answers.size(), size_t(gone ? 0 : 1));
    QCOMPARE(first->ownerGone, gone ? 1 : 0);

    if (ending == QLatin1String("closeAll")) {
        QCOMPARE(host()->count(), 0);
        QCOMPARE(second->answers.size(), size_t(1));
        QVERIFY(second->answers.front().closed());
    } else {
        // The other ask is still waiting, unanswered, and ends with its own answer.
        QVERIFY(host()->isOpen(secondId));
        QVERIFY(second->answers.empty());
        host()->act(secondId, QStringLiteral("confirm"));
        QVERIFY(!host()->isOpen(secondId));
        QCOMPARE(second->answers.size(), size_t(1));
        QVERIFY(second->answers.front().confirmed());
    }
    QCOMPARE(second->ownerGone, 0);
    QCOMPARE(second->otherFailures, 0);
    QCOMPARE(first->answers.size(), size_t(gone ? 0 : 1));
    if (!gone)
        delete firstOwner; // its flow has ended: nothing happens
    QCOMPARE(host()->count(), 0);
}

void TestDialogAsk::answerOfADialogThatIsNotOpenIsClosed() {
    // A dialog that closed before anyone awaited it: the answer is there at once.
    const int id = host()->openAsk(ConfirmAsk{QStringLiteral("t"), QStringLiteral("c")});
    host()->close(id);
    const DialogAnswer answer = QCoro::waitFor(host()->answer(nullptr, id));
    QVERIFY(answer.closed());

    // A dialog opened with its own handler: the ask sees the last press once it closes.
    const int handled = host()->open(DialogKind::ConfirmTip, {}, [](int dialogId, const QString &action) {
        if (action == QLatin1String("cancel"))
            host()->close(dialogId);
    });
    auto record = std::make_shared<Record>();
    [](int dialogId, std::shared_ptr<Record> into) -> QCoro::Task<> {
        into->answers.push_back(co_await host()->answer(nullptr, dialogId));
    }(handled, record);
    host()->act(handled, QStringLiteral("confirm")); // the handler keeps it open
    QVERIFY(record->answers.empty());
    host()->act(handled, QStringLiteral("cancel"));
    QCOMPARE(record->answers.size(), size_t(1));
    QCOMPARE(record->answers.front().action, QStringLiteral("cancel"));
}

void TestDialogAsk::propsKeepTheViewsKeys() {
    // The views read these keys; empty button texts fall back to the usual labels.
    const QVariantMap tip = ConfirmAsk{QStringLiteral("T"), QStringLiteral("C"), {}, {}, false}.props();
    QCOMPARE(tip.value("title").toString(), QStringLiteral("T"));
    QCOMPARE(tip.value("content").toString(), QStringLiteral("C"));
    QCOMPARE(tip.value("rightText").toString(), QStringLiteral("confirmBtn"));
    QCOMPARE(tip.value("leftText").toString(), QStringLiteral("cancelBtn"));
    QCOMPARE(tip.value("showLeft").toBool(), false);

    const QVariantMap image =
        ConfirmImageAsk{QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("Go"), QStringLiteral("No")}
            .props();
    QCOMPARE(image.value("confirmText").toString(), QStringLiteral("Go"));
    QCOMPARE(image.value("cancelText").toString(), QStringLiteral("No"));
    QCOMPARE(image.value("cancelBtn").toBool(), true);
}

void TestDialogAsk::actionSheetAsksOneAtATime() {
    using Answer = std::shared_ptr<std::optional<DialogAnswer>>;
    auto askSheet = [](Answer into) -> QCoro::Task<> {
        *into = co_await DialogActionRunHelper::instance()->ask(nullptr, std::nullopt, true);
    };
    const Answer first = std::make_shared<std::optional<DialogAnswer>>();
    const Answer second = std::make_shared<std::optional<DialogAnswer>>();
    askSheet(first);
    const int sheet = topId();
    QVERIFY(DialogActionRunHelper::instance()->isShowing());
    // A second ask while the sheet is shown ends at once, closed, and opens nothing.
    askSheet(second);
    QCOMPARE(host()->count(), 1);
    QVERIFY(second->has_value() && (*second)->closed());
    QVERIFY(!first->has_value());
    QCOMPARE(host()->props(sheet).value("title").toString(), QStringLiteral("startNodeContinue"));
    QCOMPARE(host()->props(sheet).value("description").toString(), QStringLiteral("bindingErrorNode"));

    host()->act(sheet, QStringLiteral("confirm"));
    QVERIFY(first->has_value() && (*first)->confirmed());
    QVERIFY(!DialogActionRunHelper::instance()->isShowing());
    second->reset();
    askSheet(second);
    QVERIFY(!second->has_value()); // a new sheet, waiting
    host()->act(topId(), QStringLiteral("cancel"));
    QCOMPARE(second->value().action, QStringLiteral("cancel"));
}

void TestDialogAsk::hostedViewKeepsItsFile() {
    const QString file = QStringLiteral("qrc:/qt/qml/Halvo/Some/View.qml");
    const int other = host()->open(DialogKind::Hosted, {{"source", QStringLiteral("qrc:/other.qml")}}, {});
    const int id = host()->open(DialogKind::Hosted, {{"source", file}, {"progress", 0.1}}, {});
    host()->open(DialogKind::Message, {}, {});
    QCOMPARE(host()->topmostHosted(file), id);
    // New texts without the file: the view stays what it was.
    host()->update(id, {{"progress", 0.5}});
    QCOMPARE(host()->props(id).value("source").toString(), file);
    QCOMPARE(host()->props(id).value("progress").toDouble(), 0.5);
    QCOMPARE(host()->topmostHosted(file), id);
    host()->close(id);
    QCOMPARE(host()->topmostHosted(file), 0);
    QVERIFY(host()->isOpen(other));
}

QTEST_MAIN(TestDialogAsk)
#include "tst_dialog_ask.moc"
