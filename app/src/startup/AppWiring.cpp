/*
 * Ties the bridge manager's start-up steps to the app's services, adds the home page's
 * housekeeping chores, makes the update dialog wait for the banners, and routes platform log lines
 * and folder-move status into the log file and the preferences. install can run more than once:
 * each chore is added only if its name is absent, and the banner connection is replaced rather
 * than added.
 */
#include "startup/AppWiring.h"

#include "core/Detach.h"

#include "core/ServiceRegistry.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "logs/FileUtils.h"
#include "logs/LogManager.h"
#include "pages/home/HomeHousekeeping.h"
#include "pages/home/locators/LatencyDataProvider.h"
#include "pages/home/notices/AdDialogHelper.h"
#include "pages/home/notices/AdsController.h"
#include "platform/FolderMoveUtils.h"
#include "platform/PlatformLog.h"
#include "services/AppInfoManager.h"
#include "services/DialogUtils.h"
#include "services/GlobalService.h"
#include "store/PreferencesHelper.h"

#include <QDebug>

#include <QPointer>

#include <exception>

namespace {

// The run's log manager, owned for the whole run.
QCoro::Task<> startLogManager() {
    LogManager *manager = &ServiceRegistry::instance<LogManager>();
    co_await manager->init();
    manager->activate();
}

// The run's node-info poller, over the daemon bridge's configuration.
QCoro::Task<> startMinerBridge(DaemonBridge *bridge) {
    // An already registered MinerBridge is reused; otherwise one is made over this bridge and
    // registered.
    MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
    if (miner == nullptr)
        miner = ServiceRegistry::put(std::make_unique<MinerBridge>(bridge));
    // The poller gets the configuration only when the bridge has one; it is activated either way.
    if (bridge->hasCfgs())
        miner->init(bridge->cfgs());
    miner->activate();
    co_return;
}

// Without preferences every status reads as empty.
QString preferenceText(const QString &key) {
    if (PreferencesHelper::prefs() == nullptr)
        return {};
    return PreferencesHelper::getString(key).value_or(QString());
}

// Key and value are taken by value, so the coroutine frame owns copies that outlive the caller's
// strings.
QCoro::Task<> storePreferenceText(QString key, QString value) {
    if (PreferencesHelper::prefs() == nullptr)
        co_return;
    try {
        co_await PreferencesHelper::setString(key, value);
    } catch (const std::exception &error) {
        qDebug().noquote() << "preference not stored:" << key << error.what();
    }
}

void takeVersion(const QString &version) {
    AppInfoManager::instance().setCurrentVersion(version);
}

// The automatic update check, one of the dashboard's housekeeping chores.
QCoro::Task<> checkVersion() {
    // Nothing is awaited: the chore only calls upDataVersion and returns.
    AppInfoManager::instance().upDataVersion();
    co_return;
}

} // namespace

namespace AppWiring {

void install() {
    BridgeMgr::dBridge().setNodeState(&NodeState::instance());
    DialogUtils::setBannerLoading([] { return AdsController::instance()->loadingBanner(); });
    // The start-up steps are handed to the bridge manager as functions; it decides when they run.
    BridgeMgr::setLogManagerStep(&startLogManager);
    BridgeMgr::setMinerBridgeStep(&startMinerBridge);
    BridgeMgr::setVersionStep(&takeVersion);
    AdsController::instance();
    // The banner check runs before the version check, so the update dialog waits for the banners.
    if (!HomeHousekeeping::instance()->choreNames().contains(QStringLiteral("banners")))
        HomeHousekeeping::instance()->addChore(QStringLiteral("banners"), &AdDialogHelper::initAdsDialog);
    // Once, however often the wiring is installed.
    if (!HomeHousekeeping::instance()->choreNames().contains(QStringLiteral("version")))
        HomeHousekeeping::instance()->addChore(QStringLiteral("version"), &checkVersion);
    // The access points' latencies, measured while the home page's pill exists.
    if (!HomeHousekeeping::instance()->choreNames().contains(QStringLiteral("latency")))
        HomeHousekeeping::instance()->addChore(QStringLiteral("latency"), &LatencyDataProvider::fetchShared);
    if (!HomeHousekeeping::instance()->choreNames().contains(QStringLiteral("notices")))
        HomeHousekeeping::instance()->addChore(QStringLiteral("notices"),
                                               [] { return AdsController::instance()->getNotice(); });
    // The update dialog waits for the banner dialog: it is offered once the banners are done.
    static QMetaObject::Connection bannerDone;
    // The static connection outlives each call; disconnecting it first keeps repeated installs
    // from offering the dialog more than once per change.
    QObject::disconnect(bannerDone);
    bannerDone = QObject::connect(AdsController::instance(), &AdsController::loadingBannerChanged,
                                  &AppInfoManager::instance(), [] {
                                      // Only a change that ends the banner loading offers the
                                      // waiting update dialog.
                                      if (!AdsController::instance()->loadingBanner())
                                          AppInfoManager::instance().offerWaitingDialog();
                                  });
    // Every platform log line is appended to the app's log file.
    PlatformLog::setWriter([](const QString &line) { FileUtils::instance().writeToLogFile(line); });
    FolderMoveUtils::setStatusStore({&preferenceText, [](const QString &key, const QString &value) {
                                         // Writes run detached with no context, so a write
                                         // finishes even after the caller is gone; failures are
                                         // only logged.
                                         detach(storePreferenceText(key, value), nullptr,
                                                QStringLiteral("preference ") + key);
                                     }});
}

} // namespace AppWiring
