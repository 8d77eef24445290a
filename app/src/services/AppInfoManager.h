#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

// What the client knows of its own version and of the newest one the network offers, and the
// three ways a member learns of an update: the automatic check on each housekeeping tick (the
// dialog at most once a run), the tray's on-demand check and the about pane's view.
class AppInfoManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString versionName READ versionName NOTIFY changed)
    Q_PROPERTY(QString newVersion READ newVersion NOTIFY changed)
    Q_PROPERTY(bool hasNewVersion READ hasNewVersion NOTIFY changed)
public:
    using RaiseWindowFn = std::function<void()>;

    static AppInfoManager &instance();
    static AppInfoManager *create(QQmlEngine *, QJSEngine *);

    // Negative when `newest` is newer than `current`, 0 when equal, positive otherwise. One
    // leading "v" of `newest` is ignored; every part must be a decimal number of at most 18
    // digits. An empty text or a part that is not such a number counts as not newer (1).
    static int compareVersions(const QString &current, const QString &newest);

    // The running program's version ("" until the bridge manager has read it).
    QString versionName() const { return _currentVersion; }
    void setCurrentVersion(const QString &version);
    QString newVersion() const { return _newVersion; }
    bool hasNewVersion() const { return _hasNewVersion; }
    QString url() const { return _url; }
    QString cid() const { return _cid; }
    bool autoPrompt() const { return _autoPrompt; }
    // The automatic check's question is still open.
    bool isAsking() const { return _autoCheckOpen; }

    // Records an offered version (one leading "v" dropped) and whether it is newer.
    void setNewVer(QString ver, QString url, QString cid);

    // The automatic check of a housekeeping tick: until the dialog has been shown once this run,
    // asks the network without waiting and offers the dialog when the answer is newer. A tick
    // that comes while the previous question is still open asks nothing more.
    void upDataVersion();
    // The automatic check's dialog that had to wait (the banner dialog was being decided or was
    // open): offered now with the version already learnt, when it is still due.
    void offerWaitingDialog();
    // Asks the network for the newest version and records the answer; without an answer the
    // last one recorded stays. Always true.
    QCoro::Task<bool> getNewVer();
    // The tray's check: with a newer version, brings the window to the front and opens the
    // update dialog; otherwise shows nothing.
    QCoro::Task<> onCheckVer();

    // How the window is brought to the front (shown again when hidden to the tray).
    void setRaiseWindow(RaiseWindowFn raise) { _raiseWindow = std::move(raise); }
    // Back to the state of a new run (tests).
    void reset();

signals:
    void changed();

private:
    friend class ServiceRegistry; // makes the one instance of the run
    AppInfoManager() = default;

    QCoro::Task<> _autoCheck();

    QString _currentVersion;
    QString _newVersion;
    bool _hasNewVersion = false;
    QString _url;
    QString _cid;
    bool _autoPrompt = true;
    bool _autoCheckOpen = false;
    RaiseWindowFn _raiseWindow;
};
