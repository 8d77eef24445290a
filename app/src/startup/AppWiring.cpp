#include "AppWiring.h"

#include "BridgeMgr.h"
#include "ConnectivityUtils.h"
#include "DaemonBridge.h"
#include "DeviceInfoUtil.h"
#include "DeviceInfoUtilIp.h"
#include "FileUtils.h"
#include "FolderMoveUtils.h"
#include "GlobalService.h"
#include "KitEnvironment.h"
#include "LocaleController.h"
#include "LogManager.h"
#include "MinerBridge.h"
#include "PlatformLog.h"
#include "PreferencesHelper.h"

#include <QDebug>

#include <exception>

namespace {

// The run's log manager, owned for the whole run.
QCoro::Task<> startLogManager() {
    static LogManager *manager = nullptr;
    if (manager == nullptr)
        manager = new LogManager();
    co_await manager->init();
    manager->activate();
}

MinerBridge *&runMinerBridge() {
    static MinerBridge *miner = nullptr;
    return miner;
}

// The run's node-info poller, over the daemon bridge's configuration.
QCoro::Task<> startMinerBridge(DaemonBridge *bridge) {
    MinerBridge *&miner = runMinerBridge();
    if (miner == nullptr)
        miner = new MinerBridge(bridge);
    if (bridge->hasCfgs())
        miner->init(bridge->cfgs());
    miner->activate();
    co_return;
}

QString preferenceText(const QString &key) {
    if (PreferencesHelper::prefs() == nullptr)
        return {};
    return PreferencesHelper::getString(key).value_or(QString());
}

QCoro::Task<> storePreferenceText(QString key, QString value) {
    if (PreferencesHelper::prefs() == nullptr)
        co_return;
    try {
        co_await PreferencesHelper::setString(key, value);
    } catch (const std::exception &error) {
        qDebug().noquote() << "preference not stored:" << key << error.what();
    }
}

// What the dialog kit reads from the app-wide state and the language controller.
class AppKitEnvironment : public KitEnvironment {
public:
    bool loadingWaiting() const override { return GlobalService::instance().loadingWaiting(); }
    QString nodeId() const override { return GlobalService::instance().nodeId(); }
    void upDataIpError(const QString &text) override { GlobalService::instance().upDataIpError(text); }
    bool isEnglish() const override {
        return !LocaleController::isInstalled() || LocaleController::instance()->locale() == 0;
    }
    QCoro::Task<QString> userIP() override { return DeviceInfoUtilIp::getUserIP(); }
    QCoro::Task<QVariantMap> deviceInfo() override { return DeviceInfoUtil::getDeviceInfo(); }
    QCoro::Task<QString> connectionType() override { return ConnectivityUtils::getConnectionType(); }
};

} // namespace

namespace AppWiring {

MinerBridge *minerBridge() {
    return runMinerBridge();
}

void install() {
    BridgeMgr::dBridge().setStateHook(&GlobalService::instance());
    KitEnvironment::install(std::make_unique<AppKitEnvironment>());
    BridgeMgr::setLogManagerStep(&startLogManager);
    BridgeMgr::setMinerBridgeStep(&startMinerBridge);
    PlatformLog::setWriter([](const QString &line) { FileUtils::instance().writeToLogFile(line); });
    FolderMoveUtils::setStatusStore(
        {&preferenceText, [](const QString &key, const QString &value) { storePreferenceText(key, value); }});
}

} // namespace AppWiring
