/*
 * Resolves asset paths against one assets folder, taken from an environment variable when it is
 * set, else beside the executable.
 */
#include "core/AssetPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace AssetPaths {

QString assetsDir() {
    const QString override = qEnvironmentVariable("HALVO_ASSETS_DIR");
    if (!override.isEmpty())
        return QDir(override).absolutePath();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
}

QString asset(const QString &relative) {
    QString path = relative;
    // A leading "assets/" (7 characters) is dropped, so "assets/images/x.png" and "images/x.png"
    // name the same file.
    if (path.startsWith(QLatin1String("assets/")))
        path = path.mid(7);
    return QDir(assetsDir()).filePath(path);
}

QString assetUrl(const QString &relative) {
    return QUrl::fromLocalFile(asset(relative)).toString();
}

} // namespace AssetPaths
