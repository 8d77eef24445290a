/*
 * Builds the device description the client reports. On Windows it reads the CurrentVersion
 * registry values; elsewhere it reads the first os-release file that opens; either way the result
 * is a map that includes the app version. The parsing functions take plain text or values, so they
 * work without the system, and getDeviceInfo runs the reading on a QtConcurrent worker. A source
 * with no name, or with a build number that does not parse, gives the single "Error" entry
 * instead.
 */
#include "platform/DeviceInfoUtil.h"

#include "core/AppInfo.h"

#include <QCoroFuture>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtConcurrent>

namespace {

QVariantMap readDeviceInfo(QString appVersion) {
#ifdef Q_OS_WIN
    // Registry64Format reads the 64-bit registry view even from a 32-bit process.
    QSettings registry(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                       QSettings::Registry64Format);
    return DeviceInfoUtil::deviceInfoFromWindows(
        registry.value(QStringLiteral("ProductName")).toString(),
        registry.value(QStringLiteral("ReleaseId")).toString(),
        registry.value(QStringLiteral("CurrentBuildNumber")).toString(), appVersion);
#else
    // /usr/lib/os-release is tried only when /etc/os-release cannot be opened; an opened but empty
    // file is parsed and gives the error map.
    for (const QString &path : {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return DeviceInfoUtil::deviceInfoFromOsRelease(QString::fromUtf8(file.readAll()), appVersion);
    }
    return DeviceInfoUtil::errorInfo();
#endif
}

// A value of os-release: the text after "=", without its quotes and escapes.
QString unquote(QString value) {
    value = value.trimmed();
    // Only a value wrapped in matching quotes is stripped and unescaped, so "a\"b" gives a"b; an
    // unquoted value keeps its backslashes.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
        static const QRegularExpression escape(QStringLiteral("\\\\(.)"));
        value.replace(escape, QStringLiteral("\\1"));
    }
    return value;
}

} // namespace

QVariantMap DeviceInfoUtil::errorInfo() {
    return {{QStringLiteral("Error"), QStringLiteral("Failed to get platform version")}};
}

QVariantMap DeviceInfoUtil::deviceInfoFromOsRelease(const QString &osRelease, const QString &appVersion) {
    QMap<QString, QString> fields;
    for (const QString &line : osRelease.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        // A line without "=", or one that starts with it, is skipped; a repeated key replaces the
        // earlier value.
        if (equals <= 0)
            continue;
        fields.insert(trimmed.left(equals), unquote(trimmed.mid(equals + 1)));
    }
    const QString name = fields.value(QStringLiteral("NAME"));
    if (name.isEmpty())
        return errorInfo();
    QString release = fields.value(QStringLiteral("VERSION_ID"));
    if (release.isEmpty())
        release = fields.value(QStringLiteral("BUILD_ID"));
    static const QRegularExpression leadingNumber(QStringLiteral("^\\d+"));
    // The leading number comes from VERSION_ID alone, not BUILD_ID: "22.04" gives 22, and a
    // missing value gives 0.
    const QRegularExpressionMatch number = leadingNumber.match(fields.value(QStringLiteral("VERSION_ID")));
    // The system's own full name ("Debian GNU/Linux 12 (bookworm)"), else one made of its parts.
    QString system = fields.value(QStringLiteral("PRETTY_NAME"));
    if (system.isEmpty()) {
        const QString version = fields.value(QStringLiteral("VERSION"));
        // Without VERSION, the release is used, and trimming removes the trailing space when both
        // are empty: NAME=Foo alone gives "Foo".
        system = name + QLatin1Char(' ') + (version.isEmpty() ? release : version);
        system = system.trimmed();
    }
    // "arch" carries the release string (VERSION_ID, else BUILD_ID) and "model" the system's NAME.
    return {{QStringLiteral("version"), appVersion},
            {QStringLiteral("arch"), release},
            {QStringLiteral("model"), name},
            {QStringLiteral("version.release"), number.hasMatch() ? number.captured(0).toInt() : 0},
            {QStringLiteral("system"), system}};
}

QVariantMap DeviceInfoUtil::deviceInfoFromWindows(const QString &productName, const QString &releaseId,
                                                  const QString &buildNumber, const QString &appVersion) {
    bool ok = false;
    // The build must parse as an integer after trimming: "22631" gives 22631, while "" fails and
    // returns the error map.
    const int build = buildNumber.trimmed().toInt(&ok);
    if (productName.isEmpty() || !ok)
        return errorInfo();
    QString model = productName;
    // Build 22000 or later with a name starting "Windows 10" is renamed: "Windows 10 Pro" at build
    // 22631 becomes "Windows 11 Pro".
    if (build >= 22000 && model.startsWith(QLatin1String("Windows 10")))
        model.replace(0, 10, QStringLiteral("Windows 11"));
    return {{QStringLiteral("version"), appVersion},
            {QStringLiteral("arch"), releaseId},
            {QStringLiteral("model"), model},
            {QStringLiteral("version.release"), build}};
}

QCoro::Task<QVariantMap> DeviceInfoUtil::getDeviceInfo() {
    // The app version is read on the calling thread and passed by value to the worker.
    QFuture<QVariantMap> future = QtConcurrent::run(&readDeviceInfo, AppInfo::version());
    const QVariantMap info = co_await future;
    co_return info;
}
