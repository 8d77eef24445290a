#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <memory>

// What the dialog kit reads from, and tells, the rest of the application. The application plugs
// its own services in at start-up (the app-wide state, the language controller, the banner
// controller, the update manager and the device utilities); until then these defaults answer:
// nothing is waiting, no node id, English, no newer version, and the device facts the toolkit
// knows by itself.
class KitEnvironment {
public:
    virtual ~KitEnvironment() = default;

    // The environment in force; never null.
    static KitEnvironment &current();
    // Replaces it (null brings back the defaults).
    static void install(std::unique_ptr<KitEnvironment> environment);

    // App-wide state: a start or stop of the node is under way.
    virtual bool loadingWaiting() const { return false; }
    // App-wide state: the node id, "" while unknown.
    virtual QString nodeId() const { return {}; }
    // App-wide state: the IP error text reported by the engine.
    virtual void upDataIpError(const QString &text) { Q_UNUSED(text); }
    // The interface language is English (United States).
    virtual bool isEnglish() const { return true; }
    // The banner dialog is being built.
    virtual bool bannerLoading() const { return false; }
    // The update manager: records an offered version, and tells whether it is newer.
    virtual void setNewVer(const QString &ver, const QString &url, const QString &cid);
    virtual bool hasNewVersion() const { return false; }

    // Device facts of the device-status sheet.
    virtual QCoro::Task<QString> userIP();
    // {"version", "model", "arch", "version.release"}
    virtual QCoro::Task<QVariantMap> deviceInfo();
    virtual QCoro::Task<QString> connectionType();
};
