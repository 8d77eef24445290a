#include "pages/setting/PageSettingLogic.h"

#include "pages/setting/storage/PageHistoryLogic.h"
#include "pages/setting/storage/PageSettingStorageLogic.h"

#include "core/ServiceRegistry.h"
#include "services/BasePage.h"
#include "services/StorageSettingsTimers.h"

#include <QDebug>

PageSettingLogic::PageSettingLogic(QObject *parent) : PageLogic(parent) {
    qDebug() << "PageSettingLogic onInit";
}

PageSettingLogic::~PageSettingLogic() {
    qDebug() << "PageSettingLogic onClose";
}

void PageSettingLogic::registerWithPages() {
    BasePage::registerLogic<PageSettingLogic>(QStringLiteral("PageSettingLogic"));
    BasePage::registerLogic<PageSettingStorageLogic>(QStringLiteral("PageSettingStorageLogic"));
    BasePage::registerLogic<PageHistoryLogic>(QStringLiteral("PageHistoryLogic"));
}

void PageSettingLogic::select(int index) {
    pageState()->setSelectedIndex(index);
    refreshPane(index);
}

bool PageSettingLogic::refreshPane(int index) {
    switch (index) {
    case PageSettingState::Storage:
        if (auto *storage = ServiceRegistry::find<StorageSettingsTimers>()) {
            storage->upDataFolderSize();
            return true;
        }
        return false;
    default:
        // The network and feedback panes refresh here once they have logic of their own;
        // about has nothing to refresh.
        return false;
    }
}
