/*
 * Decides, at each tick call, whether to fetch the banners and open their dialog, keeping the
 * run's state in static fields. initAdsDialog thins the calls, marks the banners as loading,
 * fetches, stores the new list and compares it with the stored one. openAdsDialog opens the hosted
 * dialog. Its actions reach closeAdsDialog, and its closing clears the state again.
 */
#include "pages/home/notices/AdDialogHelper.h"

#include "bridge/NodeState.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "http/HTTPService.h"
#include "kit/DialogHost.h"
#include "pages/home/notices/AdsController.h"
#include "services/GlobalService.h"
#include "store/PreferencesHelper.h"

#include <QDebug>
#include <QJsonDocument>

int AdDialogHelper::_callCount = 0;
bool AdDialogHelper::_isFirstShow = true;
bool AdDialogHelper::_dialogOpen = false;
int AdDialogHelper::_dialogId = 0;

namespace {

// At the end of a fetch's decision: the banners are no longer loading unless their dialog opened.
struct DecisionEnd {
    DecisionEnd() = default;
    DecisionEnd(const DecisionEnd &) = delete;
    DecisionEnd &operator=(const DecisionEnd &) = delete;
    // Runs at every exit of initAdsDialog after the flag was set, early returns included; an
    // opened dialog keeps the flag set, and its close callback clears it.
    ~DecisionEnd() {
        // Found, not made: at the end of the run the controller may be gone already.
        if (AdsController *ads = ServiceRegistry::find<AdsController>(); ads && !AdDialogHelper::dialogOpen())
            ads->upDataLoadingBanner(false);
    }
};

bool storedConfirmed() {
    if (PreferencesHelper::prefs() == nullptr)
        return false;
    return PreferencesHelper::getBool(AdDialogHelper::userConfirmedKey).value_or(false);
}

} // namespace

QCoro::Task<> AdDialogHelper::initAdsDialog() {
    _callCount += 1;
    // Worked count: call 1 runs and call 2 stops; call 3 runs and resets the count to 0, so call 4
    // sees 1 and runs.
    if (_callCount != 1 && _callCount % 3 != 0)
        co_return;
    if (_callCount % 3 == 0)
        _callCount = 0;
    if (NodeState::instance().busy() || _dialogOpen)
        co_return;

    // From the fetch until the dialog is decided (or, when it opens, closed) the banners count as
    // loading, so the update dialog waits instead of opening under the banner dialog.
    AdsController::instance()->upDataLoadingBanner(true);
    const DecisionEnd decided;
    const std::optional<QJsonObject> reply = co_await HTTPService::banners();
    if (!reply)
        co_return;
    const QJsonArray list = AdsController::listOf(*reply);
    AdsController *ads = AdsController::instance();
    ads->upDataBanners(list);
    if (list.isEmpty())
        co_return;

    QJsonArray earlier;
    bool confirmed = false;
    // Without preferences nothing is read or stored: earlier stays empty and confirmed stays
    // false.
    if (PreferencesHelper::prefs() != nullptr) {
        // Both are read before the new list is written, so the comparison sees the list from the
        // previous fetch.
        earlier = AdsController::storedList(PreferencesHelper::getString(localDataKey));
        confirmed = storedConfirmed();
        try {
            co_await PreferencesHelper::setString(
                localDataKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        } catch (const std::exception &error) {
            qDebug().noquote() << "banners not stored:" << error.what();
        }
    }

    bool open = false;
    if (list != earlier) {
        if (earlier.isEmpty()) {
            if (_isFirstShow) {
                _isFirstShow = false;
                open = true;
            }
        } else {
            const QString lang = HTTPService::lang();
            // Opens when any record of the old list is in the interface language, whatever the new
            // list holds.
            for (const QJsonValue &record : earlier)
                if (record.toObject().value(QStringLiteral("lang")).toString() == lang)
                    open = true;
        }
    } else if (_isFirstShow) {
        // _isFirstShow is spent here even when a ticked box keeps the dialog shut.
        _isFirstShow = false;
        open = !confirmed;
    }
    if (open)
        co_await openAdsDialog();
}

QCoro::Task<> AdDialogHelper::openAdsDialog() {
    DialogHost *host = DialogHost::instance();
    AdsController *ads = AdsController::instance();
    // Without banners nothing opens, and the helper stays free for the next fetch.
    if (host == nullptr || _dialogOpen || ads->banners().isEmpty())
        co_return;
    _dialogOpen = true;
    ads->upDataLoadingBanner(true);
    // The id is kept so closeAdsDialog and reset can close the dialog; the last callback clears
    // the id, the open flag and the loading flag once it is gone.
    _dialogId = host->open(
        DialogKind::Hosted,
        {{QStringLiteral("source"), source}, {QStringLiteral("dontShow"), storedConfirmed()}},
        [](int, const QString &action) {
            // Only the two close actions count, and their suffix carries the state of the "Not
            // displayed" box.
            if (action == QStringLiteral("close:true") || action == QStringLiteral("close:false"))
                detach(closeAdsDialog(action.endsWith(QStringLiteral("true"))), nullptr,
                       QStringLiteral("banner dialog close"));
        },
        [] {
            _dialogId = 0;
            _dialogOpen = false;
            AdsController::instance()->upDataLoadingBanner(false);
        });
}

QCoro::Task<> AdDialogHelper::closeAdsDialog(bool dontShow) {
    // Read before the wait, so the close goes to the dialog that was open when the action came.
    const int id = _dialogId;
    if (PreferencesHelper::prefs() != nullptr) {
        try {
            co_await PreferencesHelper::setBool(userConfirmedKey, dontShow);
        } catch (const std::exception &error) {
            qDebug().noquote() << "banner choice not stored:" << error.what();
        }
    }
    if (id != 0)
        DialogHost::instance()->close(id);
}

void AdDialogHelper::reset() {
    if (_dialogId != 0)
        DialogHost::instance()->close(_dialogId);
    _callCount = 0;
    _isFirstShow = true;
    _dialogOpen = false;
    _dialogId = 0;
}
