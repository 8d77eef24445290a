#pragma once

#include <QMap>
#include <QString>

// Readers of what the operating system tells about the network interfaces, kept free of any
// process or file access so that they can be checked on fixed texts.
class NetworkOutputParser {
public:
    // The connection map of an interface listing ("netsh interface show interface"): for the
    // first line reading "Connected" (case-sensitive, so Disconnected does not match) or
    // "已连接" with at least four columns, {"Interface": word 4, "Type": word 4}; otherwise
    // unknownConnection().
    static QMap<QString, QString> parseNetshInterfaces(const QString &output);

    // The interface of the IPv4 default route in a routing table as /proc/net/route writes
    // it (the up route of destination 0 with the lowest metric), or "" when there is none.
    static QString defaultRouteInterface(const QString &procNetRoute);
    // The same for /proc/net/ipv6_route (destination ::/0, not the loopback interface).
    static QString defaultRouteInterfaceV6(const QString &procNetIpv6Route);

    // What kind of link the interface name is, from its folder under sysClassNet
    // (/sys/class/net): "Wi-Fi" for a wireless one, "Ethernet" for a wired one, else the name.
    static QString interfaceType(const QString &name, const QString &sysClassNet);

    // The map given when no connection is found or the query failed.
    static QMap<QString, QString> unknownConnection();
    // {"Interface": name, "Type": name}.
    static QMap<QString, QString> connection(const QString &name);
};
