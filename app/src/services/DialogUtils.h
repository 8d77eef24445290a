#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

// Opening of the update dialog: decides whether it may open now, then opens it.
class DialogUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DialogUtils *instance();
    static DialogUtils *create(QQmlEngine *, QJSEngine *);

    // The update dialog's height in its dialog form.
    static constexpr int dialogHeight = 550;

    // map: "ver", "url", optional "cid". Hands them to the update manager; unless a start or stop
    // is under way, the banner dialog is being built, or the version is not newer, calls the
    // callback and opens the update dialog. True when it opened.
    bool openUpdateAppDialog(const QVariantMap &map, std::function<void()> callback = {});

    // Tells whether the banner dialog is being built (the home page's banners); until it is set,
    // no banner holds the update dialog back.
    static void setBannerLoading(std::function<bool()> check);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogUtils() = default;
};
