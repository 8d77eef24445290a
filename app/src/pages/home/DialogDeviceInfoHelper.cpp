/*
 * Opens the device-status sheet and fills its IP row later. showDeviceStatusBottomSheet takes the
 * guard, awaits the device facts and connection type, opens the hosted sheet with a pending IP
 * row, then detaches two tasks sharing a lookup number: the IP lookup and a timer settling
 * "Unknown". settleIp takes only the first answer of the current lookup. The guard is released
 * when the sheet closes, or early if the asking view vanished.
 */
#include "pages/home/DialogDeviceInfoHelper.h"

#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "http/DeviceInfoUtilIp.h"
#include "kit/DialogHost.h"
#include "kit/KitClock.h"
#include "kit/KitSingleton.h"
#include "platform/ConnectivityUtils.h"
#include "platform/DeviceInfoUtil.h"
#include "services/GlobalService.h"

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
    co_await KitClock::sleep(2000);
    host->close(id);
}

DialogDeviceInfoHelper::Facts &facts() {
    static DialogDeviceInfoHelper::Facts given;
    return given;
}

QCoro::Task<QVariantMap> deviceInfo() {
    // An unset std::function tests false, so each fact falls back to the system's own source on
    // its own.
    return facts().deviceInfo ? facts().deviceInfo() : DeviceInfoUtil::getDeviceInfo();
}

QCoro::Task<QString> connectionType() {
    return facts().connectionType ? facts().connectionType() : ConnectivityUtils::getConnectionType();
}

QCoro::Task<QString> userIP() {
    return facts().userIP ? facts().userIP() : DeviceInfoUtilIp::getUserIP();
}

} // namespace

void DialogDeviceInfoHelper::setFacts(Facts given) {
    facts() = std::move(given);
}

DialogDeviceInfoHelper *DialogDeviceInfoHelper::instance() {
    return &ServiceRegistry::instance<DialogDeviceInfoHelper>();
}

DialogDeviceInfoHelper *DialogDeviceInfoHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

QVariantList DialogDeviceInfoHelper::rowsWithIp(const QVariantList &rows, const QString &ip) {
    QVariantList result = rows;
    // The IP row is taken to be the last one; an empty list comes back unchanged. Clearing pending
    // turns "Loading..." into the address.
    if (!result.isEmpty()) {
        QVariantMap last = result.last().toMap();
        last.insert(QStringLiteral("value"), ip);
        last.insert(QStringLiteral("pending"), false);
        result.last() = last;
    }
    return result;
}

QCoro::Task<bool> DialogDeviceInfoHelper::showDeviceStatusBottomSheet(QPointer<QObject> context) {
    // A request while a sheet is open or being prepared is refused with false.
    if (!_guard.acquire()) {
        qDebug() << "showDeviceStatusBottomSheet:";
        co_return false;
    }
    const bool hadContext = !context.isNull();
    // The local facts come at once; the public IP follows into the open sheet.
    const QVariantMap info = co_await deviceInfo();
    const QString connection = co_await connectionType();
    // Only a context that existed at the start is checked. No sheet opens here, so no close
    // callback would release the guard; it is released by hand.
    if (hadContext && context.isNull()) {
        _guard.release();
        co_return false;
    }
    const QString nodeId = GlobalService::instance().nodeId();
    // The system's own full name where it gives one, else the release number.
    const QString system = info.contains(QStringLiteral("system"))
                               ? info.value(QStringLiteral("system")).toString()
                               : info.value(QStringLiteral("version.release")).toString();
    QVariantMap idRow = row(tr("deviceID"), nodeId.isEmpty() ? QStringLiteral("-") : nodeId);
    // The node gets its id when it first starts.
    if (nodeId.isEmpty())
        idRow.insert(QStringLiteral("hint"), tr("deviceIdAfterFirstStart"));
    QVariantMap ipRow = row(tr("userIPAddress"), tr("loading"));
    ipRow.insert(QStringLiteral("pending"), true);
    const QVariantList rows{
        row(tr("versionNumber"), info.value(QStringLiteral("version")).toString()),
        row(tr("deviceInformation"), info.value(QStringLiteral("model")).toString() + QLatin1Char(' ') +
                                         info.value(QStringLiteral("arch")).toString()),
        idRow,
        row(tr("operatingSystem"), system),
        row(tr("currentNetworkType"), connection),
        ipRow,
    };
    const QVariantMap props{
        {QStringLiteral("source"), source},
        {QStringLiteral("title"), tr("device_status")},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("showCopy"), !nodeId.isEmpty()},
        {QStringLiteral("note"), tr("device_info_des")},
    };
    // The close callback releases the guard, so it stays held while the sheet is open. onAction
    // gets the node id as it was when the sheet opened.
    _sheetId = DialogHost::instance()->open(
        DialogKind::Hosted, props,
        [this, nodeId](int id, const QString &action) { onAction(id, action, nodeId); },
        [this]() { _guard.release(); });
    // Each sheet gets a fresh lookup number, so answers of an earlier sheet's tasks are dropped in
    // settleIp; _ipSettled resets so this sheet takes one answer.
    const int lookup = ++_lookup;
    _ipSettled = false;
    detach(lookUpIp(lookup), this, QStringLiteral("device sheet IP lookup"));
    detach(boundIpLookup(lookup), this, QStringLiteral("device sheet IP bound"));
    co_return true;
}

QCoro::Task<> DialogDeviceInfoHelper::lookUpIp(int lookup) {
    const QString ip = co_await userIP();
    settleIp(lookup, ip);
}

QCoro::Task<> DialogDeviceInfoHelper::boundIpLookup(int lookup) {
    // Races lookUpIp: an address after 3 s beats the bound, while no answer within 20 s leaves
    // "Unknown".
    co_await KitClock::sleep(ipLookupBoundMs);
    settleIp(lookup, QStringLiteral("Unknown"));
}

void DialogDeviceInfoHelper::settleIp(int lookup, const QString &ip) {
    // Only the first answer of the sheet's own lookup counts: the address or the bound.
    if (lookup != _lookup || _ipSettled)
        return;
    _ipSettled = true;
    DialogHost *host = DialogHost::instance();
    // The answer counts as settled even when the sheet has closed, so the other task's later
    // answer is dropped too.
    if (!host->isOpen(_sheetId))
        return;
    // Only rows is replaced; the title, note and copy setting already in the props are kept.
    QVariantMap props = host->props(_sheetId);
    props.insert(QStringLiteral("rows"), rowsWithIp(props.value(QStringLiteral("rows")).toList(), ip));
    host->update(_sheetId, props);
}

void DialogDeviceInfoHelper::showDeviceStatus(QObject *context) {
    detach(showDeviceStatusBottomSheet(QPointer<QObject>(context)), this,
           QStringLiteral("device status sheet"));
}

void DialogDeviceInfoHelper::onAction(int id, const QString &action, const QString &nodeId) {
    // Copy puts the node id on the clipboard, closes the sheet and confirms with a floating bar;
    // any other action only closes it.
    if (action == QLatin1String("copy")) {
        if (nodeId.isEmpty())
            return;
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(nodeId);
        DialogHost::instance()->close(id);
        showFloatingBar(tr("copiedPasteboard"));
        return;
    }
    DialogHost::instance()->close(id);
}
