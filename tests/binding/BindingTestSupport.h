#pragma once

// What the binding tests share: the home page with the kit's overlay in a window, the
// binding page's state found in it, the dialogs of the kit read by kind, and identity codes
// issued by the local network.
#include "kit/DialogHost.h"
#include "pages/binding/BindingAsk.h"
#include "pages/binding/StateBindingWidget.h"
#include "shell/IndexPageState.h"

#include "DevnetProcess.h"
#include "QmlTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

namespace BindingTestSupport {

inline QQuickItem *loadHome(QQuickView *view) {
    QQmlComponent component(view->engine());
    component.setData("import QtQuick\nimport Halvo.Kit\nimport Halvo.Shell\n"
                      "Item { width: 1200; height: 760\n"
                      "  IndexPage { objectName: 'home'; anchors.fill: parent }\n"
                      "  KitOverlay { anchors.fill: parent } }",
                      QUrl(QStringLiteral("qrc:/binding_test_view.qml")));
    if (component.isError()) {
        qWarning() << component.errors();
        return nullptr;
    }
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (root != nullptr)
        root->setParentItem(view->contentItem());
    return root;
}

inline IndexPageState *indexState(QQuickItem *root) {
    QQuickItem *home = QmlTree::find(root, QStringLiteral("home"));
    return home != nullptr ? home->findChild<IndexPageState *>(QStringLiteral("indexPageState")) : nullptr;
}

inline StateBindingWidget *bindingState(QQuickItem *root) {
    QQuickItem *page = QmlTree::find(root, QStringLiteral("PageBinding"));
    return page != nullptr ? page->findChild<StateBindingWidget *>(QStringLiteral("stateBindingWidget"))
                           : nullptr;
}

// The topmost open dialog of a kind, or 0.
// The binding confirmation, 0 when it is not open.
inline int bindingDialog() {
    return DialogHost::instance()->topmostHosted(BindingAsk::source);
}

inline int dialog(DialogKind::Kind kind) {
    return DialogHost::instance()->topmost(kind);
}

inline QString prop(int id, const char *name) {
    return DialogHost::instance()->props(id).value(QString::fromLatin1(name)).toString();
}

// A fresh identity code of the local network, with its account.
inline QJsonObject issueCode(DevnetProcess &devnet, const QString &userId) {
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    return devnet.request("POST", QStringLiteral("/control/codes"), QJsonDocument(body).toJson())
        .json()
        .value(QStringLiteral("data"))
        .toObject();
}

inline QJsonObject devnetNode(DevnetProcess &devnet, const QString &nodeId) {
    const QJsonObject state = devnet.request("GET", QStringLiteral("/control/state"))
                                  .json()
                                  .value(QStringLiteral("data"))
                                  .toObject();
    for (const QJsonValue &node : state.value(QStringLiteral("nodes")).toArray())
        if (node.toObject().value(QStringLiteral("id")).toString() == nodeId)
            return node.toObject();
    return {};
}

inline bool control(DevnetProcess &devnet, const QString &path, const QJsonObject &body) {
    return devnet.request("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact))
               .json()
               .value(QStringLiteral("code"))
               .toInt(-1) == 0;
}

} // namespace BindingTestSupport
