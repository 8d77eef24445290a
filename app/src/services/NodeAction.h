#pragma once

#include <QCoroTask>
#include <QString>

// The member's verified Start and Stop of the node, the same from the dashboard's button, the
// tray's menu and the resume at launch: the waiting indicator over the window, the bridge's
// start or stop with its retries and verification, then the error sheet for a failure. One
// action at a time app-wide: a call while one runs does nothing and answers false. A verified
// start or stop is remembered in the preferences, so that the next launch resumes earning.
namespace NodeAction {

enum Kind { Start = 0, Stop = 1 };

inline const QString ipLimitText = QStringLiteral("The number of IPs exceeds the limit");

// True when the bridge verified the start or stop.
QCoro::Task<bool> run(Kind kind);

// At launch, once the bridge knows the node's state: when the member left the node earning and
// resuming is on, starts it through `run(Start)`. True when a start was made and verified.
QCoro::Task<bool> resumeAtLaunch();

} // namespace NodeAction
