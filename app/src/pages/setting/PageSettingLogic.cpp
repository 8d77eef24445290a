/*
 * Routes settings menu taps. select stores the index in the page state, then refreshPane asks the
 * registry for the chosen pane's logic and calls its refresh when found.
 */
#include "pages/setting/PageSettingLogic.h"

#include "core/ServiceRegistry.h"
#include "pages/setting/feedback/PageFeedbackLogic.h"
#include "pages/setting/network/PageSettingWifiLogic.h"
#include "services/StorageSettingsTimers.h"

#include <QDebug>

PageSettingLogic::PageSettingLogic(QObject *parent) : PageLogic(parent) {
    qDebug() << "PageSettingLogic onInit";
}

PageSettingLogic::~PageSettingLogic() {
    qDebug() << "PageSettingLogic onClose";
}

void PageSettingLogic::select(int index) {
    pageState()->setSelectedIndex(index);
    refreshPane(index);
}

bool PageSettingLogic::refreshPane(int index) {
    switch (index) {
    case PageSettingState::Storage:
        // A null result means nothing is registered for this pane, so nothing is refreshed and
        // false is returned.
        if (auto *storage = ServiceRegistry::find<StorageSettingsTimers>()) {
            storage->upDataFolderSize();
            return true;
        }
        return false;
    case PageSettingState::Network:
        if (auto *network = ServiceRegistry::find<PageSettingWifiLogic>()) {
            network->setData();
            return true;
        }
        return false;
    case PageSettingState::Feedback:
        if (auto *feedback = ServiceRegistry::find<PageFeedbackLogic>()) {
            feedback->onUpData();
            return true;
        }
        return false;
    // Any other index, including out-of-range ones, also returns false.
    default:
        // About has nothing to refresh.
        return false;
    }
}
