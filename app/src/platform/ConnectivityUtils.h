#pragma once

#include <QCoroTask>
#include <QString>

// Network checks for the pages: the kind of connection in use and whether the Internet
// answers.
class ConnectivityUtils {
public:
    // The public address echoed by isNetworkAvailable (a well-known public DNS resolver).
    static const QString kPublicAddress;

    // "Type" of NativeTool::getCurrentNetworkConnection, "Unknown" when absent.
    static QCoro::Task<QString> getConnectionType();
    // True when the public address answers an ICMP echo within 2 seconds.
    static QCoro::Task<bool> isNetworkAvailable();
    // One echo to address (time-out 2 seconds, TTL 255), on a worker thread.
    static QCoro::Task<bool> pingOnce(QString address);
};
