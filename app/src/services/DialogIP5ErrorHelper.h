#pragma once

#include "kit/DialogGuard.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The sheet for the engine's error of too many IP addresses ("[1203]"). One at a time; closing
// it by any way clears the app-wide IP error text.
class DialogIP5ErrorHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DialogIP5ErrorHelper *instance();
    static DialogIP5ErrorHelper *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE bool showBottomSheet();
    bool isShowing() const { return _guard.isSet(); }

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogIP5ErrorHelper() = default;

    DialogGuard _guard;
    bool _english = true;
};
