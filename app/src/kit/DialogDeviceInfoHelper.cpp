/*
 * Gathers the device's version, model, id, system, network type and IP and shows them in a guarded
 * DeviceStatus sheet, with a copy button for the node id. Copying puts the id on the clipboard,
 * closes the sheet and shows a FloatingBar for two seconds.
 */
#include "kit/DialogDeviceInfoHelper.h"

#include "core/Detach.h"

#include "core/ServiceRegistry.h"

#include "kit/DialogHost.h"
#include "kit/KitClock.h"
#include "kit/KitEnvironment.h"
#include "kit/KitSingleton.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

namespace {

QVariantMap row(const QString &label, const QString &value) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// The short bar that confirms a copy, shown for 2 seconds.
QCoro::Task<> showFloatingBar(QString text) {
    DialogHost *host = DialogHost::instance();
    const int id = host->open(DialogKind::FloatingBar, {{QStringLiteral("text"), text}}, {});
    // If the bar has already been closed, close finds no row and does nothing.
    co_await KitClock::sleep(2000);
    host->close(id);
}

} // namespace

DialogDeviceInfoHelper *DialogDeviceInfoHelper::instance() {
    return &ServiceRegistry::instance<DialogDeviceInfoHelper>();
}

DialogDeviceInfoHelper *DialogDeviceInfoHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

QCoro::Task<bool> DialogDeviceInfoHelper::showDeviceStatusBottomSheet(QPointer<QObject> context) {
    if (!_guard.acquire()) {
        qDebug() << "showDeviceStatusBottomSheet:";
        co_return false;
    }
    // A null context means nothing to watch. A context destroyed while the three lookups are
    // awaited makes the call give up, freeing the guard it took.
    const bool hadContext = !context.isNull();
    const QString ip = co_await KitEnvironment::current().userIP();
    const QVariantMap info = co_await KitEnvironment::current().deviceInfo();
    const QString connection = co_await KitEnvironment::current().connectionType();
    if (hadContext && context.isNull()) {
        _guard.release();
        co_return false;
    }
    const QString nodeId = KitEnvironment::current().nodeId();
    const QVariantList rows{
        row(tr("versionNumber"), info.value(QStringLiteral("version")).toString()),
        row(tr("deviceInformation"), info.value(QStringLiteral("model")).toString() + QLatin1Char(' ') +
                                         info.value(QStringLiteral("arch")).toString()),
        row(tr("deviceID"), nodeId),
        row(tr("operatingSystem"), info.value(QStringLiteral("version.release")).toString()),
        row(tr("currentNetworkType"), connection),
        row(tr("userIPAddress"), ip),
    };
    const QVariantMap props{
        {QStringLiteral("title"), tr("device_status")},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("showCopy"), !nodeId.isEmpty()},
        {QStringLiteral("note"), tr("device_info_des")},
    };
    // nodeId is captured by value for the copy action; onClosed frees the guard however the sheet
    // closes.
    DialogHost::instance()->open(
        DialogKind::DeviceStatus, props,
        [this, nodeId](int id, const QString &action) { onAction(id, action, nodeId); },
        [this]() { _guard.release(); });
    co_return true;
}

void DialogDeviceInfoHelper::showDeviceStatus(QObject *context) {
    detach(showDeviceStatusBottomSheet(QPointer<QObject>(context)), this,
           QStringLiteral("device status sheet"));
}

void DialogDeviceInfoHelper::onAction(int id, const QString &action, const QString &nodeId) {
    if (action == QLatin1String("copy")) {
        // The copy button is hidden when nodeId is empty, so such a press is ignored and the sheet
        // stays open.
        if (nodeId.isEmpty())
            return;
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(nodeId);
        DialogHost::instance()->close(id);
        // Opened after the sheet is closed, so the bar is the topmost entry.
        showFloatingBar(tr("copiedPasteboard"));
        return;
    }
    DialogHost::instance()->close(id);
}
