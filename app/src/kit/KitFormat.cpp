/*
 * Exposes the `Extensions` conversions to views as a singleton, each method forwarding its
 * argument unchanged. It adds two things of its own: the visible share of a Quick item within its
 * window, and the mapping of a path to a kind and URL for image loading.
 */
#include "kit/KitFormat.h"

#include "core/ServiceRegistry.h"

#include "core/AssetPaths.h"
#include "kit/Extensions.h"
#include "kit/KitSingleton.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

KitFormat *KitFormat::instance() {
    return &ServiceRegistry::instance<KitFormat>();
}

KitFormat *KitFormat::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

QString KitFormat::formatBytes(double bytes) const {
    return Extensions::formatBytes(bytes);
}

double KitFormat::toFixedTwo(double value) const {
    return Extensions::toFixedTwo(value);
}

QString KitFormat::formatted(const QDateTime &time) const {
    return Extensions::formatted(time);
}

QString KitFormat::toDate(const QString &text) const {
    return Extensions::toDate(text);
}

QString KitFormat::fixAutoLines(const QString &text) const {
    return Extensions::fixAutoLines(text);
}

QString KitFormat::toTimeFormat(double seconds) const {
    return Extensions::toTimeFormat(seconds);
}

QString KitFormat::convertToWinPath(const QString &path) const {
    return Extensions::convertToWinPath(path);
}

QString KitFormat::shortestDecimal(double value) const {
    return Extensions::shortestDecimal(value);
}

double KitFormat::visibleFraction(QQuickItem *item) const {
    // An item that is null, has no window or is hidden counts as not visible at all.
    if (!item || !item->window() || !item->isVisible())
        return 0.0;
    // The item's own rectangle is mapped into scene coordinates, so its position and transforms
    // are taken into account.
    const QRectF bounds = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF scene(0, 0, item->window()->width(), item->window()->height());
    // Only the part inside the window counts: a 200×100 item at x = -100 in a 400-wide window
    // shows 100×100 of 20000, giving 0.5.
    const QRectF shown = bounds.intersected(scene);
    return Extensions::appVisibleFraction(shown.width(), shown.height(), bounds.width(), bounds.height());
}

QVariantMap KitFormat::imageSource(const QString &path) {
    QString kind;
    QString url;
    // Prefixes are tested in this order. Anything starting with "http", "https" included, is taken
    // as a network address before the asset and file cases.
    if (path.startsWith(QLatin1String("http"))) {
        kind = QStringLiteral("network");
        url = path;
    } else if (path.startsWith(QLatin1String("assets"))) {
        kind = QStringLiteral("asset");
        url = AssetPaths::assetUrl(path);
    } else if (!path.isEmpty()) {
        kind = QStringLiteral("file");
        url = QUrl::fromLocalFile(path).toString();
    } else {
        // An empty path gives the kind "none" with an empty URL.
        kind = QStringLiteral("none");
    }
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("url"), url}};
}

QString KitFormat::assetUrl(const QString &path) {
    return AssetPaths::assetUrl(path);
}
