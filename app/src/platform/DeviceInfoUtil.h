#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

// The operating system's description for the device-information dialog.
class DeviceInfoUtil {
public:
    // {"version": the program's version, "arch": the release id, "model": the product name,
    // "version.release": the build number (integer)}; {"Error": "Failed to get platform
    // version"} when the system cannot be read.
    static QCoro::Task<QVariantMap> getDeviceInfo();

    // The map built from an os-release text (Linux): "model" NAME, "arch" VERSION_ID (else
    // BUILD_ID), "version.release" the leading number of VERSION_ID (else 0), "system"
    // PRETTY_NAME (else NAME with VERSION, else with the release).
    static QVariantMap deviceInfoFromOsRelease(const QString &osRelease, const QString &appVersion);
    // The map built from the Windows version entries; Windows 11 still names itself
    // "Windows 10" in ProductName, so the build number decides.
    static QVariantMap deviceInfoFromWindows(const QString &productName, const QString &releaseId,
                                             const QString &buildNumber, const QString &appVersion);
    static QVariantMap errorInfo();
};
