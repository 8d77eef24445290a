#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
#include <QQuickItem>

// The shared conversions (see Extensions) and the image-source rule, for views.
class KitFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static KitFormat *instance();
    static KitFormat *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QString formatBytes(double bytes) const;
    Q_INVOKABLE double toFixedTwo(double value) const;
    Q_INVOKABLE QString formatted(const QDateTime &time) const;
    Q_INVOKABLE QString toDate(const QString &text) const;
    Q_INVOKABLE QString fixAutoLines(const QString &text) const;
    Q_INVOKABLE QString toTimeFormat(double seconds) const;
    Q_INVOKABLE QString convertToWinPath(const QString &path) const;
    Q_INVOKABLE QString shortestDecimal(double value) const;
    // Share of the item inside its window, 0..1 (0 for a hidden item or one without a window).
    Q_INVOKABLE double visibleFraction(QQuickItem *item) const;
    Q_INVOKABLE bool isVisible(QQuickItem *item) const { return visibleFraction(item) > 0.0; }

    // Where a picture comes from: {"kind": "network" | "asset" | "file" | "none", "url"}.
    // "http…" is a network image, "assets…" a packaged asset, any other path a local file.
    Q_INVOKABLE static QVariantMap imageSource(const QString &path);
    // URL of a packaged asset ("images/error.png" or "assets/images/error.png").
    Q_INVOKABLE static QString assetUrl(const QString &path);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    KitFormat() = default;
};
