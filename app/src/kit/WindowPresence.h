#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Whether the client's window can be seen at all (shown, not minimised, exposed by the window
// system). Looping animations run only while it can, so that a hidden or covered window
// draws nothing.
class WindowPresence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool onScreen READ onScreen NOTIFY onScreenChanged)
public:
    static WindowPresence *instance();
    static WindowPresence *create(QQmlEngine *, QJSEngine *);

    bool onScreen() const { return _onScreen; }
    void setOnScreen(bool onScreen);

signals:
    void onScreenChanged();

private:
    WindowPresence() = default;
    bool _onScreen = true;
};
