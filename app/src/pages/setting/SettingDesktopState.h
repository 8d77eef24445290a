#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The about pane's desktop rows: start at login (the platform's autostart entry, off until the
// member turns it on), resume earning at launch (on by default) and desktop notifications (on by
// default). The autostart entry is written or removed on a worker thread; when it cannot be (a
// read-only folder), the switch stays as it was and `autostartError` says why.
class SettingDesktopState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool startAtLogin READ startAtLogin NOTIFY startAtLoginChanged)
    Q_PROPERTY(bool resumeAtLaunch READ resumeAtLaunch NOTIFY resumeAtLaunchChanged)
    Q_PROPERTY(bool notificationsOn READ notificationsOn NOTIFY notificationsOnChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString autostartError READ autostartError NOTIFY autostartErrorChanged)
public:
    explicit SettingDesktopState(QObject *parent = nullptr);

    bool startAtLogin() const { return _startAtLogin; }
    bool resumeAtLaunch() const { return _resumeAtLaunch; }
    bool notificationsOn() const { return _notificationsOn; }
    bool busy() const { return _busy; }
    QString autostartError() const { return _autostartError; }

    Q_INVOKABLE void setStartAtLogin(bool on);
    Q_INVOKABLE void setResumeAtLaunch(bool on);
    Q_INVOKABLE void setNotificationsOn(bool on);

    // The autostart change's task, for callers that wait for its end (tests).
    QCoro::Task<> applyStartAtLogin(bool on);

    // The program the autostart entry starts (this program unless told otherwise).
    void setExecutable(const QString &path) { _executable = path; }

signals:
    void startAtLoginChanged();
    void resumeAtLaunchChanged();
    void notificationsOnChanged();
    void busyChanged();
    void autostartErrorChanged();

private:
    void setBusy(bool busy);
    void setAutostartError(const QString &text);

    bool _startAtLogin = false;
    bool _resumeAtLaunch = true;
    bool _notificationsOn = true;
    bool _busy = false;
    QString _autostartError;
    QString _executable;
};
