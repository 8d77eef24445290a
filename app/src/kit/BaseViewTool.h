#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What every page can do the same way: a success sheet, an error sheet, and opening a link.
class BaseViewTool : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static BaseViewTool *instance();
    static BaseViewTool *create(QQmlEngine *, QJSEngine *);

    // map: "title", "content". The success sheet with a "Back" button.
    Q_INVOKABLE void showTipDialog(const QVariantMap &map);
    // map: "error", "code", "msg". The error sheet.
    Q_INVOKABLE void onExceptionPrompt(const QVariantMap &map);
    // Opens the address in the browser; when it cannot be opened and `context` (the asking view,
    // or null for none) is still there, says so in a message dialog with the address.
    Q_INVOKABLE bool openUrl(QObject *context, const QString &url);
    // Opens the network's official website.
    Q_INVOKABLE bool openOfficialWebsite(QObject *context);
    // A link button was pressed: notes the address on the console, then opens it as above.
    Q_INVOKABLE bool jumpToWeb(QObject *context, const QString &url);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    BaseViewTool() = default;
};
