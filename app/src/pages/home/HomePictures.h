#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The home page's packaged pictures ("images/<name>"). A picture that is not there gives no
// address, so the view shows its stand-in instead of failing to load a file.
class HomePictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static HomePictures *instance();
    static HomePictures *create(QQmlEngine *, QJSEngine *);

    // The URL of images/<name> in the assets folder, or "" when the file is missing.
    Q_INVOKABLE QString url(const QString &name) const;

private:
    friend class ServiceRegistry; // makes the one instance of the run
    HomePictures() = default;
};
