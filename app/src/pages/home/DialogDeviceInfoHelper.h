#pragma once

#include "kit/DialogGuard.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

// The device-status sheet of the home page's card: version, device, node id (with a copy icon),
// operating system, network type and public IP address. One at a time. It opens with the local
// facts; the IP row reads "Loading..." until the address arrives, or "Unknown" after
// ipLookupBoundMs.
class DialogDeviceInfoHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DialogDeviceInfoHelper *instance();
    static DialogDeviceInfoHelper *create(QQmlEngine *, QJSEngine *);

    // Gathers the device facts, then shows the sheet unless `context` (the asking view) has gone
    // meanwhile. Completes with true when the sheet was shown.
    QCoro::Task<bool> showDeviceStatusBottomSheet(QPointer<QObject> context);
    // From views: the same, without waiting.
    Q_INVOKABLE void showDeviceStatus(QObject *context);

    bool isShowing() const { return _guard.isSet(); }

    // The sheet's view, hosted by the dialog overlay.
    static inline const QString source = QStringLiteral("qrc:/qt/qml/Halvo/Home/DeviceStatusSheet.qml");

    // Where the facts come from: the device, the network link and the public IP address (each
    // empty one is the system's own). Tests hold a fact back to see the sheet wait for it.
    struct Facts {
        std::function<QCoro::Task<QVariantMap>()> deviceInfo;
        std::function<QCoro::Task<QString>()> connectionType;
        std::function<QCoro::Task<QString>()> userIP;
    };
    static void setFacts(Facts facts);

    // The longest the sheet waits for the public IP, all attempts together.
    static constexpr int ipLookupBoundMs = 20000;

private:
    friend class ServiceRegistry; // makes the one instance of the run
    static QVariantList rowsWithIp(const QVariantList &rows, const QString &ip);
    QCoro::Task<> lookUpIp(int lookup);
    QCoro::Task<> boundIpLookup(int lookup);
    void settleIp(int lookup, const QString &ip);

    DialogDeviceInfoHelper() = default;
    void onAction(int id, const QString &action, const QString &nodeId);

    DialogGuard _guard;
    int _sheetId = 0;
    int _lookup = 0; // the sheet's lookup; an older one's answer is dropped
    bool _ipSettled = false;
};
