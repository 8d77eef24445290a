#pragma once

#include "kit/DialogGuard.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

// The success sheet: a picture, a title, a text and one green button. One at a time.
class DialogSuccessfullyFailureHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DialogSuccessfullyFailureHelper *instance();
    static DialogSuccessfullyFailureHelper *create(QQmlEngine *, QJSEngine *);

    // map: "title", "content", "btn" (the button's label). The button closes the sheet, then
    // calls the callback. False when a sheet of this kind is already shown.
    bool showBottomSheet(const QVariantMap &map, std::function<void()> callback = {});
    bool isShowing() const { return _guard.isSet(); }

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogSuccessfullyFailureHelper() = default;

    DialogGuard _guard;
};
