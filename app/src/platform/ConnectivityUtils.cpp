/*
 * Answers two network questions for the pages: the connection type NativeTool reports, and whether
 * a public address answers an ICMP echo. The echo blocks, so it runs on a QtConcurrent worker and
 * is awaited as a future while the event loop keeps running.
 */
#include "platform/ConnectivityUtils.h"

#include "platform/IcmpEcho.h"
#include "platform/NativeTool.h"

#include <QCoroFuture>
#include <QtConcurrent>

const QString ConnectivityUtils::kPublicAddress = QStringLiteral("8.8.8.8");

namespace {

bool echoOnce(QString address) {
    return IcmpEcho::echo(address, 2000, 255);
}

} // namespace

QCoro::Task<QString> ConnectivityUtils::getConnectionType() {
    const QMap<QString, QString> connection = co_await NativeTool::getCurrentNetworkConnection();
    const QString type = connection.value(QStringLiteral("Type"));
    // An empty or missing "Type" gives "Unknown".
    co_return type.isEmpty() ? QStringLiteral("Unknown") : type;
}

QCoro::Task<bool> ConnectivityUtils::isNetworkAvailable() {
    const bool answered = co_await pingOnce(kPublicAddress);
    co_return answered;
}

QCoro::Task<bool> ConnectivityUtils::pingOnce(QString address) {
    QFuture<bool> future = QtConcurrent::run(&echoOnce, address);
    const bool answered = co_await future;
    co_return answered;
}
