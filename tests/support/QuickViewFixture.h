#pragma once

// A shown Qt Quick view for the tests of the client's views: the client's QML modules on the
// import path, the engine's warnings collected, and items made from a QML text that imports
// those modules, placed on the view.
#include <QByteArray>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QVariantMap>

#include <memory>

class QuickViewFixture {
public:
    // What a test's QML text starts with: QtQuick and the client's modules.
    static QByteArray imports() {
        return "import QtQuick\nimport Halvo.Kit\nimport Halvo.Bridge\nimport Halvo.Services\nimport "
               "Halvo.Home\n";
    }

    // Makes the view, shows it at `size` on black and waits until it is exposed.
    bool open(QSize size) {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(view->engine(), &QQmlEngine::warnings, view.get(),
                         [this](const QList<QQmlError> &list) { errors << list; });
        view->resize(size);
        view->setColor(Qt::black);
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }
    void close() { view.reset(); }

    // An item of `qml` (after the imports) on the view, or null with the component's errors
    // added to `errors`. `name` names the text in messages.
    QQuickItem *create(const QByteArray &qml, const QString &name, const QVariantMap &initial = {}) {
        QQmlComponent component(view->engine());
        component.setData(imports() + qml, QUrl(QStringLiteral("qrc:/") + name));
        if (component.isError()) {
            errors << component.errors();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(initial));
        if (item != nullptr)
            item->setParentItem(view->contentItem());
        return item;
    }

    QQmlEngine *engine() const { return view->engine(); }

    std::unique_ptr<QQuickView> view;
    QList<QQmlError> errors;
};
