// ICMP echo on Linux: an unprivileged ping socket where the system allows it, else a raw
// socket (with the privilege for it), else the system's ping program with an argument list.
#include "platform/IcmpEcho.h"

#ifndef Q_OS_WIN

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

quint16 checksum(const unsigned char *data, size_t length) {
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (length % 2)
        sum += quint32(data[length - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

bool echoWithPingProgram(const QString &address, int timeoutMs, int ttl) {
    const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (ping.isEmpty())
        return false;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const int seconds = qMax(1, (timeoutMs + 999) / 1000);
    process.start(ping,
                  {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                   QString::number(seconds), QStringLiteral("-t"), QString::number(ttl), address});
    if (!process.waitForFinished(timeoutMs + 3000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

bool IcmpEcho::echo(const QString &ipv4Address, int timeoutMs, int ttl) {
    bool valid = false;
    const QHostAddress host(ipv4Address);
    const quint32 target = host.toIPv4Address(&valid);
    if (!valid)
        return false;

    bool raw = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0)
        return echoWithPingProgram(ipv4Address, timeoutMs, ttl);
    ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = qToBigEndian(target);

    const quint16 id = quint16(::getpid() & 0xffff);
    const quint16 sequence = 1;
    unsigned char packet[sizeof(icmphdr) + 16] = {};
    auto *header = reinterpret_cast<icmphdr *>(packet);
    header->type = ICMP_ECHO;
    header->code = 0;
    header->un.echo.id = qToBigEndian(id);
    header->un.echo.sequence = qToBigEndian(sequence);
    std::memcpy(packet + sizeof(icmphdr), "halvo-reachable!", 16);
    header->checksum = qToBigEndian(checksum(packet, sizeof packet));

    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0) {
        ::close(fd);
        return false;
    }

    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    while (!answered) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        unsigned char reply[1500];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (got <= 0)
            continue;
        size_t offset = 0;
        if (raw) {
            // A raw socket sees the IP header and every ICMP message of the host.
            offset = size_t(reply[0] & 0x0f) * 4;
        }
        if (size_t(got) < offset + sizeof(icmphdr))
            continue;
        const auto *answer = reinterpret_cast<const icmphdr *>(reply + offset);
        if (answer->type != ICMP_ECHOREPLY || qFromBigEndian(answer->un.echo.sequence) != sequence)
            continue;
        // A ping socket rewrites the id to its own; a raw one keeps ours.
        if (raw && qFromBigEndian(answer->un.echo.id) != id)
            continue;
        answered = from.sin_addr.s_addr != 0;
    }
    ::close(fd);
    return answered;
}

#endif
