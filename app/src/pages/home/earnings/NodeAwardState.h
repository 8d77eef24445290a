#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The award line under the node picture: its text in the active language, and the page on the
// online-loyalty reward coefficient that a click opens (in the active language).
class NodeAwardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool chinese READ chinese NOTIFY languageChanged)
    Q_PROPERTY(QString text READ text NOTIFY languageChanged)
    Q_PROPERTY(QString address READ address NOTIFY languageChanged)
public:
    explicit NodeAwardState(QObject *parent = nullptr);

    bool chinese() const;
    QString text() const;
    QString address() const;

    // Opens the page in the browser; when it cannot be opened and `context` is still there,
    // says so with the address.
    Q_INVOKABLE bool open(QObject *context);

signals:
    void languageChanged();
};
