#pragma once

#include <QString>

#include <functional>

// Shows one message through the desktop's notification service (org.freedesktop.Notifications
// on the session bus) without waiting for it: the call is sent and its answer comes later. When
// there is no session bus, no such service, or the service answers with an error, `fallback`
// runs instead (the tray's balloon message); it runs on the caller's thread, from the event loop.
namespace DesktopNotification {

using Fallback = std::function<void(const QString &title, const QString &body)>;

void send(const QString &title, const QString &body, Fallback fallback);

// Whether this build can reach the desktop's notification service at all.
bool serviceSupported();

// The service's name on the session bus (tests serve it under another name).
void setServiceName(const QString &name);

} // namespace DesktopNotification
