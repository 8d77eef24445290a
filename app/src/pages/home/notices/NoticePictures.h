#pragma once

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The banner and notice pictures from the network. `source(url)` hands the views an address of
// the "notices" image provider, which the engine asks off the window's thread; the picture is
// fetched on the event loop with the web layer's time limit, kept for the run, and refused when
// the reply is larger than `maxBytes` or is not a picture (the view keeps its stand-in). Only
// http and https addresses are fetched.
class NoticePictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr qint64 maxBytes = 10 * 1024 * 1024;

    static NoticePictures *instance();
    static NoticePictures *create(QQmlEngine *engine, QJSEngine *);

    // "image://notices/<encoded url>", or "" for an address that is not http(s).
    Q_INVOKABLE QString source(const QString &url) const;

    // The picture at the address, from the run's cache or fetched; nothing when refused.
    QCoro::Task<std::optional<QImage>> picture(QString url);
    int cached() const { return int(_cache.size()); }
    void clear() { _cache.clear(); }

private:
    friend class ServiceRegistry; // makes the one instance of the run
    NoticePictures() = default;

    QHash<QString, QImage> _cache;
};
