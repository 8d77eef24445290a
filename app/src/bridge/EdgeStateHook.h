#pragma once

#include <QString>

// What the daemon bridge tells the app-wide state: every applied daemon state, and the reason
// the node could not come online. The app-wide state object implements it and is handed to
// the bridge with DaemonBridge::setStateHook.
class EdgeStateHook {
public:
    virtual ~EdgeStateHook() = default;
    virtual void upDataRunStatus(bool running, bool online) = 0;
    virtual void upDataIpError(const QString &text) = 0;
};
