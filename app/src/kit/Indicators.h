#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

// Message, waiting and binding-confirmation dialogs.
class Indicators : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Indicators *instance();
    static Indicators *create(QQmlEngine *, QJSEngine *);

    // The error picture, a title, a message and a green "Back" button that closes it.
    Q_INVOKABLE int showMessage(const QString &title, const QString &message);
    // Covers the window with the waiting indicator and its text. While one is shown, a further
    // call changes its text instead of stacking a second indicator, so that `closesWaiting`
    // always leaves the window free.
    Q_INVOKABLE int showWaiting(const QString &text);
    // Closes the waiting indicator when it is still shown; nothing otherwise.
    Q_INVOKABLE void closesWaiting();
    // Id of the last waiting indicator (kept after it closes).
    int waitingId() const { return _waitingId; }

private:
    friend class ServiceRegistry; // makes the one instance of the run
    Indicators() = default;

    int _waitingId = 0;
};
