/*
 * Keeps the environment in a lazily filled static `unique_ptr`. `current` builds a default
 * `KitEnvironment` on first use, and `install` swaps in a subclass, destroying the previous one.
 * The default bodies answer with fixed values or with what `QSysInfo` reports.
 */
#include "kit/KitEnvironment.h"

#include <QSysInfo>

namespace {
std::unique_ptr<KitEnvironment> &slot() {
    static std::unique_ptr<KitEnvironment> environment;
    return environment;
}
} // namespace

KitEnvironment &KitEnvironment::current() {
    auto &environment = slot();
    // Also runs after `install(nullptr)`, so the next call builds a fresh default.
    if (!environment)
        environment = std::make_unique<KitEnvironment>();
    return *environment;
}

void KitEnvironment::install(std::unique_ptr<KitEnvironment> environment) {
    // The previous environment is destroyed here, so a reference taken from `current` earlier no
    // longer refers to a live object.
    slot() = std::move(environment);
}

// The default discards the offered version, and `hasNewVersion` stays false.
void KitEnvironment::setNewVer(const QString &ver, const QString &url, const QString &cid) {
    Q_UNUSED(ver);
    Q_UNUSED(url);
    Q_UNUSED(cid);
}

QCoro::Task<QString> KitEnvironment::userIP() {
    co_return QStringLiteral("Unknown");
}

QCoro::Task<QVariantMap> KitEnvironment::deviceInfo() {
    // Filled from `QSysInfo`: the kernel version, product type, CPU architecture and readable
    // product name.
    co_return QVariantMap{
        {QStringLiteral("version"), QSysInfo::kernelVersion()},
        {QStringLiteral("model"), QSysInfo::productType()},
        {QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("version.release"), QSysInfo::prettyProductName()},
    };
}

QCoro::Task<QString> KitEnvironment::connectionType() {
    co_return QStringLiteral("Unknown");
}
