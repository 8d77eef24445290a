/*
 * Holds the navigation shell's state. The constructor reads whether the testnet page was ever
 * visited, forwards locale changes, and runs setUp once: the housekeeping timer, the Discord
 * fetch, the log clean-up, and the one-time repair and crash notices. Rail clicks update the page
 * index, clear the testnet badge, and start or stop the storage pane's timers. The token badge and
 * the miner info come from the MinerBridge in the registry and are read anew on each call.
 */
#include "shell/IndexPageState.h"

#include "core/Detach.h"

#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "bridge/MinerInfo.h"
#include "core/ServiceRegistry.h"
#include "http/ClientAddresses.h"
#include "http/HTTPService.h"
#include "kit/BaseViewTool.h"
#include "kit/CustomToast.h"
#include "kit/DialogTipHelper.h"
#include "logs/FileUtils.h"
#include "logs/LogManager2.h"
#include "services/GlobalService.h"
#include "services/LastRunCrash.h"
#include "services/LocaleController.h"
#include "services/StorageSettingsTimers.h"
#include "store/PreferencesHelper.h"

#include <QDebug>

#include <exception>

namespace {
// Null until a MinerBridge is registered; callers treat null as no account and no model.
MinerInfo *runMinerInfo() {
    MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
    return miner != nullptr ? &miner->minerInfo : nullptr;
}

} // namespace

IndexPageState::IndexPageState(QObject *parent) : QObject(parent) {
    // Without preferences the page counts as never visited, so the testnet badge shows.
    if (PreferencesHelper::prefs() != nullptr)
        _openT41 = PreferencesHelper::getBool(openT41Key).value_or(false);
    LocaleController *locale = LocaleController::instance();
    connect(locale, &LocaleController::localeChanged, this, &IndexPageState::localeChanged);
    setUp();
}

IndexPageState::~IndexPageState() {}

void IndexPageState::setUp() {
    // 1. The heartbeat of the home page's chores.
    GlobalService::instance().startTimer();
    // 2. The Discord address; the built-in invite until the back end names another.
    _discordUrl = ClientAddresses::current().discordURL;
    // Passed as a QPointer because the static coroutine may finish after the page is deleted.
    detach(fetchDiscord(QPointer<IndexPageState>(this)), this, QStringLiteral("discord address"));
    // 3. The clean-up steps, each on its own guard.
    detach(clearOldLogs(), this, QStringLiteral("old logs"));
    // 4. A node configuration rebuilt at start-up, or by a later load, is told once.
    if (DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>()) {
        connect(bridge, &DaemonBridge::configRepaired, this, &IndexPageState::showConfigRepair);
        // Called once now for a repair reported before this page connected; the connection covers
        // later ones. The toast shows only when takeConfigRepairNotice answers true.
        showConfigRepair();
    }
    // 5. A previous run that ended by a fatal signal is told once.
    showLastRunCrash();
}

void IndexPageState::showConfigRepair() {
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    if (bridge != nullptr && bridge->takeConfigRepairNotice())
        CustomToast::instance()->showToast(tr("nodeConfigRepaired"));
}

void IndexPageState::showLastRunCrash() {
    const std::optional<LastRunCrash::Record> crash = LastRunCrash::takeNotice();
    if (!crash)
        return;
    // A card that stays until the member swipes it away: a one-second toast at start-up is
    // easily missed.
    DialogTipHelper::instance()->show(
        {{QStringLiteral("error"), tr("lastRunCrashedTitle")},
         {QStringLiteral("msg"),
          crash->inEngine ? tr("lastRunCrashed").arg(crash->method) : tr("lastRunCrashedPlain")}},
        DialogTipHelper::Warning);
}

QCoro::Task<> IndexPageState::fetchDiscord(QPointer<IndexPageState> self) {
    std::optional<QString> fetched;
    try {
        fetched = co_await HTTPService::discord();
    } catch (const std::exception &error) {
        qDebug().noquote() << "discord error:" << error.what();
    }
    // A failed, empty or late fetch keeps the built-in address.
    if (!self || !fetched || fetched->isEmpty())
        co_return;
    if (self->_discordUrl == *fetched)
        co_return;
    self->_discordUrl = *fetched;
    emit self->discordUrlChanged();
}

QCoro::Task<> IndexPageState::clearOldLogs() {
    try {
        co_await FileUtils::instance().deleteLogFile();
    } catch (const std::exception &error) {
        qDebug().noquote() << "deleteLogFile error:" << error.what();
    }
    // Leftovers of an earlier storage migration are cleared by the migration's own part.
    try {
        co_await LogManager2::deleteOldLogsInParallel(QStringList{DaemonBridge::edgeLogPath()});
    } catch (const std::exception &error) {
        qDebug().noquote() << "deleteOldLogsInParallel error:" << error.what();
    }
}

void IndexPageState::registerAccountListener() {
    if (_accountListener.source() != nullptr)
        return;
    // A newer page replaces an older one's listener; the older one then leaves it in place.
    _accountListener.listen(runMinerInfo());
    // With no miner info yet, the source stays null and no badge signal is sent; a later call can
    // try again.
    if (_accountListener.source() == nullptr)
        return;
    emit badgesChanged();
}

QString IndexPageState::telegramUrl() const {
    return ClientAddresses::current().telegramURL;
}

QString IndexPageState::twitterUrl() const {
    return ClientAddresses::current().twitterURL;
}

QString IndexPageState::officialWebsiteUrl() const {
    return ClientAddresses::current().officialSiteURL;
}

bool IndexPageState::tokenBadge() const {
    MinerInfo *info = runMinerInfo();
    // The dot shows while there is no miner info or its account is empty.
    return info == nullptr || info->account.isEmpty();
}

bool IndexPageState::testnetBadge() const {
    return !_openT41;
}

QObject *IndexPageState::minerInfoObject() const {
    return runMinerInfo();
}

bool IndexPageState::chinese() const {
    return LocaleController::instance()->locale() == 1;
}

void IndexPageState::onRailClick(int index) {
    // The first visit clears the badge at once and stores the visit in the background.
    if (index == RailPage::Testnet && !_openT41) {
        _openT41 = true;
        detach(storeOpenT41(), this, QStringLiteral("testnet visit"));
        emit badgesChanged();
    }
    // This runs even for a click on the current page; storageTimers does nothing for Settings to
    // Settings.
    storageTimers(_pageIndex, index);
    if (_pageIndex == index)
        return;
    _pageIndex = index;
    emit pageIndexChanged();
}

QCoro::Task<> IndexPageState::storeOpenT41() {
    // Without preferences the visit is kept only for this run.
    if (PreferencesHelper::prefs() == nullptr)
        co_return;
    try {
        co_await PreferencesHelper::setBool(openT41Key, true);
    } catch (const std::exception &error) {
        qDebug().noquote() << "openT41 not stored:" << error.what();
    }
}

void IndexPageState::storageTimers(int from, int to) {
    // Errors thrown by the pane's logic are logged and kept from reaching the click.
    try {
        auto *logic = ServiceRegistry::find<StorageSettingsTimers>();
        if (logic == nullptr)
            return;
        // From Home (0) to Settings (3), the folder size and the free-up state are refreshed. From
        // Settings to Logs (2), the timers stop. Any move to a page other than Settings also calls
        // stop.
        if (to != RailPage::Settings) {
            logic->stop();
        } else if (from != RailPage::Settings) {
            logic->upDataFolderSize();
            logic->stateFreeUpDiskResp();
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "storage timers:" << error.what();
    }
}

bool IndexPageState::openLink(QObject *context, const QString &url) {
    return BaseViewTool::instance()->jumpToWeb(context, url);
}

void IndexPageState::switchLanguage() {
    LocaleController::instance()->switchLanguage();
}
