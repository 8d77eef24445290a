/*
 * Decides whether the update dialog may open now, and opens it when it may. The offered version is
 * first recorded with AppInfoManager, so a refusal still leaves the offer known for a later
 * offerWaitingDialog. The callback runs only on the opening path.
 */
#include "services/DialogUtils.h"

#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "kit/KitSingleton.h"
#include "services/AppInfoManager.h"
#include "services/GlobalService.h"
#include "services/UpdateAppDialog.h"

namespace {

std::function<bool()> &bannerLoading() {
    // Empty until setBannerLoading is called.
    static std::function<bool()> check;
    return check;
}

} // namespace

DialogUtils *DialogUtils::instance() {
    return &ServiceRegistry::instance<DialogUtils>();
}

DialogUtils *DialogUtils::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

void DialogUtils::setBannerLoading(std::function<bool()> check) {
    bannerLoading() = std::move(check);
}

bool DialogUtils::openUpdateAppDialog(const QVariantMap &map, std::function<void()> callback) {
    AppInfoManager &manager = AppInfoManager::instance();
    manager.setNewVer(map.value(QStringLiteral("ver")).toString(),
                      map.value(QStringLiteral("url")).toString(),
                      map.value(QStringLiteral("cid"), QString()).toString());
    // An unset check counts as no banner being built.
    const bool banner = bannerLoading() && bannerLoading()();
    // A start or stop under way, a banner being built, or an offer that is not newer each hold the
    // dialog back; the callback is then not called.
    if (NodeState::instance().busy() || banner || !manager.hasNewVersion())
        return false;
    if (callback)
        callback();
    UpdateAppDialog::open(dialogHeight);
    return true;
}
