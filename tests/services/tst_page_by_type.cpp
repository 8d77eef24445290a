// Pages by type: a page's view finds its logic as the QML singleton of the logic's type, which is
// the logic registered in the service registry: made and registered the first time a view (or
// C++) asks, the same one for every later view and engine, and the test's own when a test
// registered one first. The engine that asked never deletes it.
#include "TestPageLogic.h"
#include "core/ServiceRegistry.h"
#include "pages/setting/PageSettingLogic.h"
#include "pages/setting/network/PageSettingWifiLogic.h"
#include "pages/setting/storage/PageHistoryLogic.h"
#include "services/PageLogic.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

#include "startup/QmlPlugins.h"

namespace {

// Registers a logic of one type made by the test, kept by `owner`, and answers it.
using SwapIn = std::function<QObject *(std::unique_ptr<QObject> &owner)>;

template <typename L> SwapIn swapIn() {
    return [](std::unique_ptr<QObject> &owner) -> QObject * {
        auto *mine = new L(nullptr);
        owner.reset(mine);
        return ServiceRegistry::use<L>(mine);
    };
}

template <typename L> QObject *registered() {
    return ServiceRegistry::find<L>();
}

// An object of `qml` made in a fresh engine with the client's modules; null with a warning.
std::unique_ptr<QObject> make(QQmlEngine &engine, const QByteArray &qml) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/page_by_type_test.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        qWarning().noquote() << component.errorString();
    return root;
}

// A row of viewGetsTheRegisteredLogic: a view of module `module` that reads the singleton of L
// into a property of type `propertyType` (L's own type unless named).
template <typename L> void row(const char *tag, const char *module, const char *propertyType = nullptr) {
    const QByteArray type = L::staticMetaObject.className();
    QTest::newRow(tag) << QByteArray("import QtQml\nimport ") + module + "\nQtObject { property " +
                              (propertyType != nullptr ? QByteArray(propertyType) : type) +
                              " logic: " + type + " }"
                       << swapIn<L>() << std::function<QObject *()>(&registered<L>);
}

} // namespace

Q_DECLARE_METATYPE(SwapIn)
Q_DECLARE_METATYPE(std::function<QObject *()>)

class TstPageByType : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The test's own logic is a singleton of a module of its own, made as the client's are.
        qmlRegisterSingletonType<TestPageLogic>("Halvo.TestPages", 1, 0, "TestPageLogic",
                                                [](QQmlEngine *, QJSEngine *) -> TestPageLogic * {
                                                    return registeredPageLogic<TestPageLogic>();
                                                });
    }
    void init() {
        ServiceRegistry::clear();
        TestPageLogic::made = 0;
    }
    void cleanup() { ServiceRegistry::clear(); }

    // C++ asking first makes and registers the logic; later asks get the same one.
    void logicIsMadeOnceAndRegistered() {
        TestPageLogic *logic = registeredPageLogic<TestPageLogic>();
        QVERIFY(logic != nullptr);
        QCOMPARE(ServiceRegistry::find<TestPageLogic>(), logic);
        QVERIFY(qobject_cast<TestPageState *>(logic->state()) != nullptr);
        QCOMPARE(logic->pageState(), logic->state()); // the same state, typed
        QCOMPARE(logic->pageState()->title(), QStringLiteral("test page"));
        QCOMPARE(registeredPageLogic<TestPageLogic>(), logic);
        QCOMPARE(TestPageLogic::made, 1);
    }

    // A view reads its logic and the logic's state by the logic's type. The first view makes
    // and registers it; a view of a later engine gets the same one; the engines going away
    // leave it to the registry.
    void viewMakesTheLogicOnce() {
        const QByteArray qml = "import QtQml\nimport Halvo.TestPages\nQtObject {\n"
                               "  property QtObject logic: TestPageLogic\n"
                               "  property string title: logic.state.title\n}";
        QPointer<QObject> first;
        {
            QQmlEngine engine;
            std::unique_ptr<QObject> root = make(engine, qml);
            QVERIFY(root);
            QCOMPARE(root->property("title").toString(), QStringLiteral("test page"));
            first = root->property("logic").value<QObject *>();
            QVERIFY(first != nullptr);
            QCOMPARE(first.data(), ServiceRegistry::find<TestPageLogic>());
        }
        QVERIFY2(first != nullptr, "the engine deleted the registered logic");
        {
            QQmlEngine engine;
            std::unique_ptr<QObject> root = make(engine, qml);
            QVERIFY(root);
            QCOMPARE(root->property("logic").value<QObject *>(), first.data());
        }
        QVERIFY(first != nullptr);
        QCOMPARE(TestPageLogic::made, 1);
    }

    // A logic a test registers before the view is built is the one the view gets, for the
    // client's own page logics too, and stays the test's.
    void viewGetsTheRegisteredLogic_data() {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<SwapIn>("swap");
        QTest::addColumn<std::function<QObject *()>>("found");
        row<TestPageLogic>("test logic", "Halvo.TestPages", "QtObject");
        row<PageSettingLogic>("settings page", "Halvo.Setting");
        row<PageSettingWifiLogic>("network pane", "Halvo.Setting");
        row<PageHistoryLogic>("history page", "Halvo.Setting");
    }
    void viewGetsTheRegisteredLogic() {
        QFETCH(QByteArray, qml);
        QFETCH(SwapIn, swap);
        QFETCH(std::function<QObject *()>, found);
        std::unique_ptr<QObject> mine;
        QObject *registeredOne = swap(mine);
        QCOMPARE(registeredOne, mine.get());
        {
            QQmlEngine engine;
            std::unique_ptr<QObject> root = make(engine, qml);
            QVERIFY(root);
            QCOMPARE(root->property("logic").value<QObject *>(), mine.get());
            QCOMPARE(found(), mine.get());
        }
        // Still the test's: the engine's end left it alone (deleting it would crash below).
        QCOMPARE(found(), mine.get());
        QVERIFY(mine->property("state").value<QObject *>() != nullptr);
        QCOMPARE(TestPageLogic::made, QTest::currentDataTag() == QByteArray("test logic") ? 1 : 0);
        ServiceRegistry::clear();
    }
};

QTEST_MAIN(TstPageByType)
#include "tst_page_by_type.moc"
