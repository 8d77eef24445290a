// ICMP echo on Windows through the system's ICMP helper (no child process, no privilege).
#include "platform/IcmpEcho.h"

#ifdef Q_OS_WIN

#include <QHostAddress>
#include <QtEndian>

#include <vector>

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#ifdef _MSC_VER
#pragma comment(lib, "iphlpapi.lib")
#endif

bool IcmpEcho::echo(const QString &ipv4Address, int timeoutMs, int ttl) {
    bool valid = false;
    const quint32 target = QHostAddress(ipv4Address).toIPv4Address(&valid);
    if (!valid)
        return false;
    HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return false;
    char payload[] = "halvo-reachable!";
    IP_OPTION_INFORMATION options{};
    options.Ttl = UCHAR(ttl);
    std::vector<unsigned char> reply(sizeof(ICMP_ECHO_REPLY) + sizeof payload + 8 + 64);
    const DWORD count = IcmpSendEcho(icmp, IPAddr(qToBigEndian(target)), payload, WORD(sizeof payload),
                                     &options, reply.data(), DWORD(reply.size()), DWORD(timeoutMs));
    bool answered = false;
    if (count > 0) {
        const auto *first = reinterpret_cast<const ICMP_ECHO_REPLY *>(reply.data());
        answered = first->Status == IP_SUCCESS && first->Address != 0;
    }
    IcmpCloseHandle(icmp);
    return answered;
}

#endif
