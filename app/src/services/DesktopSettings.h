#pragma once

#include <QCoroTask>
#include <QString>

// The desktop-side choices kept in the preferences: whether a node that was earning when the
// program ended starts again at the next launch (on unless turned off), whether desktop
// notifications are shown (on unless turned off), and whether the member left the node earning
// (set by the member's own Start and Stop, not by the program's exit).
namespace DesktopSettings {

inline const QString resumeKey = QStringLiteral("resumeEarningAtLaunch");
inline const QString notificationsKey = QStringLiteral("desktopNotifications");
inline const QString earningKey = QStringLiteral("memberLeftEarning");

bool resumeAtLaunch();
bool notificationsOn();
bool memberLeftEarning();

// Each stores its value; without an open preferences store nothing is kept.
QCoro::Task<> setResumeAtLaunch(bool on);
QCoro::Task<> setNotificationsOn(bool on);
QCoro::Task<> setMemberLeftEarning(bool on);

} // namespace DesktopSettings
