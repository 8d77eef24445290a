/*
 * Backs the desktop switches. The constructor reads their starting values from the autostart entry
 * and the stored settings. The two stored switches change at once and persist in a detached write.
 * Start at login goes through applyStartAtLogin, which changes the entry on a worker thread and
 * then reads it back, so the property reports the entry's real state rather than the request.
 */
#include "pages/setting/SettingDesktopState.h"

#include "core/Detach.h"
#include "platform/AutostartEntry.h"
#include "services/DesktopSettings.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

SettingDesktopState::SettingDesktopState(QObject *parent)
    : QObject(parent), _startAtLogin(AutostartEntry::isEnabled()),
      _resumeAtLaunch(DesktopSettings::resumeAtLaunch()),
      _notificationsOn(DesktopSettings::notificationsOn()),
      _executable(QCoreApplication::applicationFilePath()) {}

void SettingDesktopState::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    emit busyChanged();
}

void SettingDesktopState::setAutostartError(const QString &text) {
    if (_autostartError == text)
        return;
    _autostartError = text;
    emit autostartErrorChanged();
}

void SettingDesktopState::setStartAtLogin(bool on) {
    detach(applyStartAtLogin(on), this, QStringLiteral("start at login"));
}

QCoro::Task<> SettingDesktopState::applyStartAtLogin(bool on) {
    // A request that arrives while another is running is dropped, not queued.
    if (_busy)
        co_return;
    QPointer<SettingDesktopState> self(this);
    setBusy(true);
    // Copied into the worker's lambda, so a later setExecutable does not reach a change already
    // running.
    const QString executable = _executable;
    QFuture<AutostartEntry::Result> change = QtConcurrent::run(
        [on, executable] { return on ? AutostartEntry::enable(executable) : AutostartEntry::disable(); });
    const AutostartEntry::Result result = co_await change;
    // The object may be destroyed while the worker runs; nothing is touched then.
    if (!self)
        co_return;
    setBusy(false);
    if (result.ok) {
        setAutostartError({});
    } else {
        // The message is the translated failure text, a newline, then the entry's own error.
        setAutostartError(tr(on ? "startAtLoginFailed" : "startAtLoginRemoveFailed") + QStringLiteral("\n") +
                          result.error);
    }
    // The switch shows what is on disk, whatever was asked.
    QFuture<bool> look = QtConcurrent::run(&AutostartEntry::isEnabled);
    const bool enabled = co_await look;
    if (!self)
        co_return;
    if (enabled != _startAtLogin) {
        _startAtLogin = enabled;
        emit startAtLoginChanged();
    } else {
        // The view's switch moved on its own: bring it back to the state.
        emit startAtLoginChanged();
    }
}

void SettingDesktopState::setResumeAtLaunch(bool on) {
    if (on == _resumeAtLaunch)
        return;
    _resumeAtLaunch = on;
    emit resumeAtLaunchChanged();
    // The property changes before the write finishes; the write runs detached and its outcome does
    // not come back here.
    detach(DesktopSettings::setResumeAtLaunch(on), this, QStringLiteral("resume at launch"));
}

void SettingDesktopState::setNotificationsOn(bool on) {
    if (on == _notificationsOn)
        return;
    _notificationsOn = on;
    emit notificationsOnChanged();
    detach(DesktopSettings::setNotificationsOn(on), this, QStringLiteral("notifications"));
}
