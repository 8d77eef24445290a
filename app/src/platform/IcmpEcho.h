#pragma once

#include <QString>

// One ICMP echo to an IPv4 address. Blocks up to timeoutMs, so callers run it on a worker.
class IcmpEcho {
public:
    // True when a reply came back from a non-empty source address within timeoutMs.
    static bool echo(const QString &ipv4Address, int timeoutMs, int ttl);
};
