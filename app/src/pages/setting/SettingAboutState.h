#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The about pane: asks for the newest version when it opens and then every 10 seconds, 11 times
// in all over 100 seconds, and tells the view whether a newer version exists.
class SettingAboutState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasNewVersion READ hasNewVersion NOTIFY hasNewVersionChanged)
    Q_PROPERTY(int checkCount READ checkCount NOTIFY checkCountChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
public:
    explicit SettingAboutState(QObject *parent = nullptr);

    // The checks after the first one.
    static constexpr int laterChecks = 10;

    bool hasNewVersion() const { return _hasNewVersion; }
    int checkCount() const { return _checkCount; }
    bool isTicking() const { return _timer.isActive(); }
    int interval() const { return _timer.interval(); }
    void setInterval(int ms);

    // The pane is on screen: starts the timer and runs the first check.
    Q_INVOKABLE void start();
    QCoro::Task<> _getAppInfo();

signals:
    void hasNewVersionChanged();
    void checkCountChanged();
    void intervalChanged();
    // One of the pane's checks has its answer.
    void checked();

private:
    void onTick();

    bool _hasNewVersion = false;
    int _checkCount = 0;
    QTimer _timer;
};
