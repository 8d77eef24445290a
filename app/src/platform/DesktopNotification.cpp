/*
 * Sends one desktop notification over D-Bus when the build supports it. When it does not, or when
 * the bus or service fails, the title and body go to the fallback instead. A fallback never runs
 * inside send: the no-bus paths post it through a zero-delay timer on the application object, and
 * the D-Bus path runs it from the reply watcher, so every path defers it to the event loop.
 */
#include "platform/DesktopNotification.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#ifdef HALVO_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#endif

namespace DesktopNotification {

namespace {

// A function-local static, created on first use, holds the name that setServiceName overwrites.
QString &serviceName() {
    static QString name = QStringLiteral("org.freedesktop.Notifications");
    return name;
}

void later(Fallback fallback, QString title, QString body) {
    // An empty fallback has nothing to show, so no timer is posted.
    if (!fallback)
        return;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [fallback = std::move(fallback), title = std::move(title), body = std::move(body)] {
                           fallback(title, body);
                       });
}

#ifdef HALVO_HAS_DBUS
// A session bus to talk to: its address is given, or the standard socket in the runtime folder
// exists. Without one, connecting could try to launch a bus, which can take long.
bool sessionBusKnown() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR=/run/user/1000, the bus counts as known when /run/user/1000/bus exists.
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

// How long the service may take to answer before the tray shows the message instead.
constexpr int answerLimitMs = 4000;
#endif

} // namespace

void setServiceName(const QString &name) {
    serviceName() = name;
}

bool serviceSupported() {
#ifdef HALVO_HAS_DBUS
    return true;
#else
    return false;
#endif
}

void send(const QString &title, const QString &body, Fallback fallback) {
#ifdef HALVO_HAS_DBUS
    if (!sessionBusKnown()) {
        later(std::move(fallback), title, body);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        later(std::move(fallback), title, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName(), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify's arguments in order: application name, replaces-id 0 so no earlier notification is
    // replaced, icon name, summary, body, no actions, no hints, and -1 for the server's default
    // expiry.
    call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("halvo-network") << title << body
         << QStringList() << QVariantMap() << int(-1);
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, answerLimitMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, fallback = std::move(fallback), title, body] {
                         // deleteLater keeps the watcher alive while isError is still read below.
                         watcher->deleteLater();
                         if (watcher->isError() && fallback)
                             fallback(title, body);
                     });
#else
    later(std::move(fallback), title, body);
#endif
}

} // namespace DesktopNotification
