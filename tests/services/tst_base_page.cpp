// The page base: a page gets its logic by name (made and registered the first time, reused
// later), takes the logic's state, and refuses a second logic or state.
#include "TestPageLogic.h"
#include "core/ServiceRegistry.h"
#include "services/BasePage.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "startup/QmlPlugins.h"

class TstBasePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { BasePage::registerLogic<TestPageLogic>(QStringLiteral("TestPageLogic")); }
    void init() {
        ServiceRegistry::clear();
        TestPageLogic::made = 0;
    }

    // The first page makes and registers the logic; a page built later gets the same one.
    void logicIsMadeOnceAndRegistered() {
        BasePage first;
        TestPageLogic *logic = first.attach<TestPageLogic>();
        QVERIFY(logic != nullptr);
        QCOMPARE(ServiceRegistry::find<TestPageLogic>(), logic);
        QCOMPARE(first.logic(), logic);
        QCOMPARE(first.state(), logic->state());
        QVERIFY(qobject_cast<TestPageState *>(first.state()) != nullptr);
        QCOMPARE(logic->pageState(), first.state()); // the same state, typed
        QCOMPARE(logic->pageState()->title(), QStringLiteral("test page"));

        BasePage again;
        QCOMPARE(again.attach<TestPageLogic>(), logic);
        QCOMPARE(TestPageLogic::made, 1);
    }

    // A second assignment of either field keeps the first value.
    void fieldsAreSetOnce() {
        BasePage page;
        TestPageLogic *logic = page.attach<TestPageLogic>();
        TestPageLogic other;
        QTest::ignoreMessage(QtWarningMsg, "BasePage: logic has already been set");
        QVERIFY(!page.setLogic(&other));
        QTest::ignoreMessage(QtWarningMsg, "BasePage: state has already been set");
        QVERIFY(!page.setState(other.state()));
        QCOMPARE(page.logic(), logic);
        QCOMPARE(page.state(), logic->state());
    }

    // The view names the logic; the state's values are read from QML. Naming a second logic,
    // or one nobody registered, is an error in the view.
    void viewNamesItsLogic() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Halvo.Kit\nimport Halvo.Bridge\nimport "
                          "Halvo.Services\nimport Halvo.Home\nQtObject {\n"
                          "  property BasePage base: BasePage { logicType: \"TestPageLogic\" }\n"
                          "  property string title: base.state.title\n"
                          "  function rename() { base.logicType = \"TestPageLogic\" }\n"
                          "  property BasePage spare: BasePage {}\n"
                          "  function unknown() { spare.logicType = \"NoSuchLogic\" }\n}",
                          QUrl(QStringLiteral("qrc:/base_page_test.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QCOMPARE(root->property("title").toString(), QStringLiteral("test page"));
        auto *base = root->property("base").value<BasePage *>();
        QVERIFY(base != nullptr);
        QCOMPARE(base->logic(), ServiceRegistry::find<TestPageLogic>());

        QTest::ignoreMessage(QtWarningMsg, "BasePage: logic has already been set");
        QVariant ignored;
        QMetaObject::invokeMethod(root.get(), "rename", Q_RETURN_ARG(QVariant, ignored));
        QCOMPARE(base->logic(), ServiceRegistry::find<TestPageLogic>());
        QTest::ignoreMessage(QtWarningMsg, "BasePage: no page logic is registered as \"NoSuchLogic\"");
        QMetaObject::invokeMethod(root.get(), "unknown", Q_RETURN_ARG(QVariant, ignored));
        QCOMPARE(TestPageLogic::made, 1);
    }
};

QTEST_MAIN(TstBasePage)
#include "tst_base_page.moc"
