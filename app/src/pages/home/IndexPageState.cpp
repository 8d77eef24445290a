#include "IndexPageState.h"

#include "BaseViewTool.h"
#include "ClientAddresses.h"
#include "DaemonBridge.h"
#include "FileUtils.h"
#include "GlobalService.h"
#include "HTTPService.h"
#include "HomeBridges.h"
#include "LocaleController.h"
#include "LogManager2.h"
#include "MinerInfo.h"
#include "PreferencesHelper.h"
#include "ServiceRegistry.h"

#include <QDebug>

#include <exception>

// The storage settings page keeps timers of its own (the release countdown, the folder size);
// the rail stops them when another page is chosen and restarts them when settings is entered.
// Until that page's logic exists, the rail has nothing to stop.
#if __has_include("PageSettingStorageLogic.h")
#include "PageSettingStorageLogic.h"
#define HALVO_HOME_STORAGE_LOGIC 1
#endif

namespace {
// The page whose listener is registered under "main" (a newer page replaces an older one's).
IndexPageState *registeredPage = nullptr;
} // namespace

IndexPageState::IndexPageState(QObject *parent) : QObject(parent) {
    if (PreferencesHelper::prefs() != nullptr)
        _openT41 = PreferencesHelper::getBool(openT41Key).value_or(false);
    LocaleController *locale = LocaleController::instance();
    connect(locale, &LocaleController::localeChanged, this, &IndexPageState::localeChanged);
    setUp();
}

IndexPageState::~IndexPageState() {
    if (_accountInfo != nullptr && registeredPage == this && HomeBridges::minerInfo() == _accountInfo)
        _accountInfo->removeListener(QStringLiteral("account"), accountListenerId);
    if (registeredPage == this)
        registeredPage = nullptr;
}

void IndexPageState::setUp() {
    // 1. The heartbeat of the home page's chores.
    GlobalService::instance().startTimer();
    // 2. The Discord address; the built-in invite until the back end names another.
    _discordUrl = ClientAddresses::current().discordURL;
    fetchDiscord(QPointer<IndexPageState>(this));
    // 3. The clean-up steps, each on its own guard.
    clearOldLogs();
}

QCoro::Task<> IndexPageState::fetchDiscord(QPointer<IndexPageState> self) {
    std::optional<QString> fetched;
    try {
        fetched = co_await HTTPService::discord();
    } catch (const std::exception &error) {
        qDebug().noquote() << "discord error:" << error.what();
    }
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
    if (_accountInfo != nullptr)
        return;
    _accountInfo = HomeBridges::minerInfo();
    if (_accountInfo == nullptr)
        return;
    _accountInfo->addListener(QStringLiteral("account"), accountListenerId, [this] { emit badgesChanged(); });
    registeredPage = this;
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
    MinerInfo *info = HomeBridges::minerInfo();
    return info == nullptr || info->account.isEmpty();
}

bool IndexPageState::testnetBadge() const {
    return !_openT41;
}

QObject *IndexPageState::minerInfoObject() const {
    return HomeBridges::minerInfo();
}

bool IndexPageState::chinese() const {
    return LocaleController::instance()->locale() == 1;
}

void IndexPageState::onRailClick(int index) {
    if (index == 6 && !_openT41) {
        _openT41 = true;
        storeOpenT41();
        emit badgesChanged();
    }
    storageTimers(_pageIndex, index);
    if (_pageIndex == index)
        return;
    _pageIndex = index;
    emit pageIndexChanged();
}

QCoro::Task<> IndexPageState::storeOpenT41() {
    if (PreferencesHelper::prefs() == nullptr)
        co_return;
    try {
        co_await PreferencesHelper::setBool(openT41Key, true);
    } catch (const std::exception &error) {
        qDebug().noquote() << "openT41 not stored:" << error.what();
    }
}

void IndexPageState::storageTimers(int from, int to) {
#ifdef HALVO_HOME_STORAGE_LOGIC
    try {
        auto *logic = ServiceRegistry::find<PageSettingStorageLogic>();
        if (logic == nullptr)
            return;
        if (to != 3) {
            logic->stop();
        } else if (from != 3) {
            logic->upDataFolderSize();
            logic->stateFreeUpDiskResp();
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "storage timers:" << error.what();
    }
#else
    Q_UNUSED(from)
    Q_UNUSED(to)
#endif
}

bool IndexPageState::openLink(QObject *context, const QString &url) {
    return BaseViewTool::instance()->jumpToWeb(context, url);
}

void IndexPageState::switchLanguage() {
    LocaleController::instance()->switchLanguage();
}
