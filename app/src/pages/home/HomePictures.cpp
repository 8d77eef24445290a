/*
 * Maps a picture name to its asset URL under images/, giving an empty string for an empty name or
 * when AssetPaths::asset names no existing file; the singleton is C++-owned for QML.
 */
#include "pages/home/HomePictures.h"

#include "core/ServiceRegistry.h"

#include "core/AssetPaths.h"

#include <QFileInfo>
#include <QQmlEngine>

HomePictures *HomePictures::instance() {
    return &ServiceRegistry::instance<HomePictures>();
}

HomePictures *HomePictures::create(QQmlEngine *, QJSEngine *) {
    HomePictures *self = instance();
    QQmlEngine::setObjectOwnership(self, QQmlEngine::CppOwnership);
    return self;
}

QString HomePictures::url(const QString &name) const {
    if (name.isEmpty())
        return {};
    const QString relative = QStringLiteral("images/") + name;
    if (!QFileInfo(AssetPaths::asset(relative)).isFile())
        return {};
    return AssetPaths::assetUrl(relative);
}
