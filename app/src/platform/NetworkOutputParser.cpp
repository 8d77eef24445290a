/*
 * Turns text from the operating system into connection maps and interface names. The route readers
 * scan a routing table for the up default route with the lowest metric. interfaceType then probes
 * the interface's folder under the given sys path to classify the link. Every parse result is
 * built by connection or unknownConnection, and the two use different key sets.
 */
#include "platform/NetworkOutputParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <limits>

// Its keys are Port, Device and Type, not Interface. A caller reading "Interface" gets an empty
// string from this map.
QMap<QString, QString> NetworkOutputParser::unknownConnection() {
    return {{QStringLiteral("Port"), QString()},
            {QStringLiteral("Device"), QString()},
            {QStringLiteral("Type"), QStringLiteral("Unknown")}};
}

// The name is used for both keys. A caller may later replace it with a type such as "Wi-Fi".
QMap<QString, QString> NetworkOutputParser::connection(const QString &name) {
    return {{QStringLiteral("Interface"), name}, {QStringLiteral("Type"), name}};
}

QMap<QString, QString> NetworkOutputParser::parseNetshInterfaces(const QString &output) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // trimmed() also removes the "\r" left over from Windows line endings after splitting on
        // "\n".
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!trimmed.contains(QLatin1String("Connected")) && !trimmed.contains(QStringLiteral("已连接")))
            continue;
        // Only the fourth word is used. "Enabled Connected Dedicated Ethernet 2" gives "Ethernet".
        const QStringList parts = trimmed.split(blanks, Qt::SkipEmptyParts);
        if (parts.size() >= 4)
            return connection(parts.at(3));
    }
    return unknownConnection();
}

QString NetworkOutputParser::defaultRouteInterface(const QString &procNetRoute) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString best;
    qulonglong bestMetric = std::numeric_limits<qulonglong>::max();
    const QStringList lines = procNetRoute.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QStringList columns = lines.at(i).split(blanks, Qt::SkipEmptyParts);
        // Columns needed: Iface, Destination, Gateway, Flags, RefCnt, Use, Metric, Mask.
        if (columns.size() < 8)
            continue;
        bool ok = false;
        // Destination is hexadecimal, and 00000000 means the default route.
        const qulonglong destination = columns.at(1).toULongLong(&ok, 16);
        if (!ok || destination != 0)
            continue;
        const qulonglong mask = columns.at(7).toULongLong(&ok, 16);
        if (!ok || mask != 0)
            continue;
        const qulonglong flags = columns.at(3).toULongLong(&ok, 16);
        if (!ok || (flags & 0x1) == 0) // RTF_UP
            continue;
        // Metric is decimal in this file. Because the comparison is strict, the first route among
        // equal metrics is kept.
        const qulonglong metric = columns.at(6).toULongLong(&ok, 10);
        if (ok && metric < bestMetric) {
            bestMetric = metric;
            best = columns.at(0);
        }
    }
    return best;
}

QString NetworkOutputParser::defaultRouteInterfaceV6(const QString &procNetIpv6Route) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // In the file's 32-digit hexadecimal form, "::" is written as all zeros.
    const QString anyAddress(32, QLatin1Char('0'));
    QString best;
    qulonglong bestMetric = std::numeric_limits<qulonglong>::max();
    for (const QString &line : procNetIpv6Route.split(QLatin1Char('\n'))) {
        // destination, prefix, source, prefix, next hop, metric, refs, use, flags, interface
        const QStringList columns = line.split(blanks, Qt::SkipEmptyParts);
        // A prefix length of "00" means /0, the default route.
        if (columns.size() < 10 || columns.at(0) != anyAddress || columns.at(1) != QLatin1String("00"))
            continue;
        bool ok = false;
        const qulonglong flags = columns.at(8).toULongLong(&ok, 16);
        if (!ok || (flags & 0x1) == 0 || (flags & 0x200) != 0) // up, not a reject route
            continue;
        if (columns.at(9) == QLatin1String("lo"))
            continue;
        // In the IPv6 table the metric is hexadecimal, unlike the IPv4 one.
        const qulonglong metric = columns.at(5).toULongLong(&ok, 16);
        if (ok && metric < bestMetric) {
            bestMetric = metric;
            best = columns.at(9);
        }
    }
    return best;
}

QString NetworkOutputParser::interfaceType(const QString &name, const QString &sysClassNet) {
    const QDir folder(QDir(sysClassNet).filePath(name));
    // Names that are empty or contain "/" are returned unchanged without looking at the folder, so
    // the lookup never leaves sysClassNet.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !folder.exists())
        return name;
    if (QFileInfo::exists(folder.filePath(QStringLiteral("wireless"))) ||
        QFileInfo::exists(folder.filePath(QStringLiteral("phy80211"))))
        return QStringLiteral("Wi-Fi");
    QFile type(folder.filePath(QStringLiteral("type")));
    // A link with tun_flags or a bridge folder is never reported as Ethernet, even when type reads
    // 1.
    const bool virtualLink = QFileInfo::exists(folder.filePath(QStringLiteral("tun_flags"))) ||
                             QFileInfo::exists(folder.filePath(QStringLiteral("bridge")));
    if (!virtualLink && type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "1") // ARPHRD_ETHER
        return QStringLiteral("Ethernet");
    return name;
}
