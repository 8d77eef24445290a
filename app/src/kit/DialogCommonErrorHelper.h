#pragma once

#include "kit/DialogGuard.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

// The error sheet: a title, the error picture, "[code]", "[message]", a green button that opens
// the fault guide and a "Cancel" link. One at a time.
class DialogCommonErrorHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DialogCommonErrorHelper *instance();
    static DialogCommonErrorHelper *create(QQmlEngine *, QJSEngine *);

    // map: "error" (the title), "code", "msg". False when a sheet of this kind is already shown.
    // The callback is kept with the sheet but not called.
    bool showBottomSheet(const QVariantMap &map, std::function<void()> callback = {});
    // Closes the open error sheet; nothing when none is shown.
    Q_INVOKABLE void closeCommonErrorDialog();

    bool isShowing() const { return _guard.isSet(); }
    int dialogId() const { return _dialogId; }

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogCommonErrorHelper() = default;
    void onAction(int id, const QString &action);

    DialogGuard _guard;
    int _dialogId = 0;
    bool _english = true;
    std::function<void()> _callback;
};
