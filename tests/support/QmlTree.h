#pragma once

// Reading the view tree of a loaded page: items by object name, the visible texts under an item,
// and a click in the middle of an item.
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

namespace QmlTree {

inline QQuickItem *find(QQuickItem *root, const QString &name) {
    if (root == nullptr)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find(child, name))
            return found;
    return nullptr;
}

// Visible: the item and all of its ancestors are visible.
inline bool shown(QQuickItem *item) {
    return item != nullptr && item->isVisible();
}

inline QString text(QQuickItem *root, const QString &name) {
    QQuickItem *item = find(root, name);
    return item != nullptr ? item->property("text").toString() : QString();
}

inline void collectTexts(QQuickItem *root, QStringList &texts) {
    if (root == nullptr || !root->isVisible())
        return;
    if (root->inherits("QQuickText"))
        texts << root->property("text").toString();
    for (QQuickItem *child : root->childItems())
        collectTexts(child, texts);
}

inline QStringList texts(QQuickItem *root) {
    QStringList all;
    collectTexts(root, all);
    return all;
}

inline void click(QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace QmlTree
