#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

// Opening of the update dialog. The dialog itself belongs to the app update; this decides
// whether it may open now and then asks for it through `updateDialogRequested`.
class DialogUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DialogUtils *instance();
    static DialogUtils *create(QQmlEngine *, QJSEngine *);

    // map: "ver", "url", optional "cid". Hands them to the update manager; unless a start or stop
    // is under way, the banner dialog is being built, or the version is not newer, calls the
    // callback and asks for the update dialog. True when it asked.
    bool openUpdateAppDialog(const QVariantMap &map, std::function<void()> callback = {});
    Q_INVOKABLE bool openUpdateAppDialog(const QVariantMap &map, const QJSValue &callback);

signals:
    // The update dialog should open over the window, in its dialog form, `height` high.
    void updateDialogRequested(int height);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogUtils() = default;
};
