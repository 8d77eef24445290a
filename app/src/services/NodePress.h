#pragma once

#include "services/NodeLife.h"

#include <QCoroTask>

// The member's Start and Stop as the dashboard's button, the tray's menu and the resume at launch
// show them: the node's life service carries the start or stop out under the waiting indicator
// ("Starting..." / "Stopping..."); a failure opens the error sheet (or the IP-limit sheet); a
// verified start or stop is remembered in the preferences, so that the next launch resumes
// earning. A press while another action runs is refused by the service, which tells the member.
namespace NodePress {

enum Kind { Start = 0, Stop = 1 };

QCoro::Task<NodeOutcome> run(Kind kind, NodeActor actor = NodeActor::Member);

// At launch, once the bridge knows the node's state: when the member left the node earning and
// resuming is on, starts it (waiting its turn). True when a start was made and verified.
QCoro::Task<bool> resumeAtLaunch();

// The sheet for a start's or stop's outcome: the common error sheet with the engine's code and
// message (or the bridge's failure), the IP-limit sheet, or nothing for a reached state.
void showOutcome(Kind kind, const NodeOutcome &outcome);

} // namespace NodePress
