/*
 * Runs the update view's presses. startUpdate checks the version, the installer id and the
 * installer file, then asks the engine to download the installer and starts the timer. Each tick
 * runs poll, which reads the engine's progress into the bar and the progress dialog, opens the
 * folder at 100%, or hands over to the browser when failures persist. Polling means the timer is
 * active. _starting and _polled keep a start or a poll from overlapping another, and every await
 * is followed by a QPointer check, since the state may be deleted meanwhile.
 */
#include "services/UpdateAppWidgetState.h"

#include "core/Detach.h"
#include "core/ServiceRegistry.h"

#include "bridge/BridgeError.h"
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "http/ClientAddresses.h"
#include "kit/BaseViewTool.h"
#include "kit/DialogHost.h"
#include "kit/UrlLauncher.h"
#include "services/AppInfoManager.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

constexpr int defaultPollInterval = 3000;

} // namespace

UpdateAppWidgetState::UpdateAppWidgetState(QObject *parent) : QObject(parent) {
    _progressTimer.setInterval(defaultPollInterval);
    connect(&_progressTimer, &QTimer::timeout, this, [this] {
        // _polled stays set while a poll awaits its reply, so slow replies do not stack up one
        // poll per tick.
        if (!_polled)
            detach(poll(), this, QStringLiteral("download poll"));
    });
}

UpdateAppWidgetState::~UpdateAppWidgetState() {
    stopPolling();
}

QVariantMap UpdateAppWidgetState::viewProps(bool showClose, int height) {
    const AppInfoManager &manager = AppInfoManager::instance();
    return {{QStringLiteral("versionName"), manager.versionName()},
            {QStringLiteral("newVersion"), manager.newVersion()},
            {QStringLiteral("hasNewVersion"), manager.hasNewVersion()},
            {QStringLiteral("showClose"), showClose},
            {QStringLiteral("fixedHeight"), height}};
}

double UpdateAppWidgetState::progressOf(const DownloadProgress &reply) {
    const double total = reply.totalSize;
    const double done = reply.doneSize;
    // A zero or negative total divides by 1: done 5 of total 0 gives 5, clamped to 1.0; done 50 of
    // total 200 gives 0.25; a non-finite share counts as 0.
    const double share = done / (total > 0 ? total : 1.0);
    return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
}

void UpdateAppWidgetState::setPollInterval(int ms) {
    if (ms <= 0 || ms == _progressTimer.interval())
        return;
    _progressTimer.setInterval(ms);
    emit pollIntervalChanged();
}

void UpdateAppWidgetState::act(const QString &action) {
    if (action == QLatin1String("update"))
        detach(startUpdate(), this, QStringLiteral("update"));
    else if (action == QLatin1String("link"))
        BaseViewTool::instance()->jumpToWeb(this, ClientAddresses::current().downloadPageURL);
}

void UpdateAppWidgetState::setProgress(double progress) {
    // Shifting both values by 1 lets a change from or to 0 be compared, since qFuzzyCompare cannot
    // compare against 0 itself.
    if (qFuzzyCompare(progress + 1.0, _progress + 1.0))
        return;
    _progress = progress;
    emit progressChanged();
    if (_progressDialog != 0)
        DialogHost::instance()->update(_progressDialog, {{QStringLiteral("progress"), _progress}});
}

void UpdateAppWidgetState::fallBackToBrowser(const QString &why) {
    const QString url = AppInfoManager::instance().url();
    qDebug().noquote() << "update: the browser takes over:" << why;
    if (!BaseViewTool::instance()->openUrl(nullptr, url))
        qWarning().noquote() << "Could not launch " + url;
}

QCoro::Task<> UpdateAppWidgetState::startUpdate() {
    const AppInfoManager &manager = AppInfoManager::instance();
    // Repeated presses do nothing while a start awaits the engine or a download is being polled.
    if (!manager.hasNewVersion() || _starting || polling())
        co_return;
    if (manager.cid().isEmpty()) {
        fallBackToBrowser(QStringLiteral("the network names no installer id"));
        co_return;
    }
    const QString path = DaemonBridge::installerPath(manager.newVersion());
    if (path.isEmpty()) {
        fallBackToBrowser(QStringLiteral("the version cannot name a file"));
        co_return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // An installer already on disk is shown in its folder instead of being downloaded again.
    if (QFileInfo::exists(path)) {
        UrlLauncher::openFolder(folder);
        co_return;
    }

    const QPointer<UpdateAppWidgetState> self(this);
    _starting = true;
    _path = path;
    _pollCount = 0;
    setProgress(0);
    bool refused = false;
    QString refusal;
    try {
        // A reply that is not ok and a thrown BridgeError both end as a refusal carrying its
        // message.
        const EngineReply reply = co_await BridgeMgr::dBridge().downloadFile(manager.cid(), path);
        refused = !reply.ok();
        refusal = reply.msg;
    } catch (const BridgeError &error) {
        refused = true;
        refusal = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    _starting = false;
    if (refused) {
        // The engine could not start it (the folder cannot be written, the access point is
        // unknown): nothing will arrive, so the browser takes over at once.
        fallBackToBrowser(QStringLiteral("the engine refused the download: ") + refusal);
        co_return;
    }
    // Starting the timer is what makes polling() true; the first poll runs one interval later
    // (3000 ms unless set otherwise).
    _progressTimer.start();
    emit pollingChanged();
    if (isShown())
        openProgressDialog();
}

QCoro::Task<> UpdateAppWidgetState::poll() {
    if (!polling() || _polled)
        co_return;
    const QPointer<UpdateAppWidgetState> self(this);
    _polled = true;
    // The path is copied so that, after the await, a download restarted on another path can be
    // told apart and this stale reply dropped.
    const QString path = _path;
    DownloadProgress reply;
    try {
        reply = co_await BridgeMgr::dBridge().downloadProgress(path);
    } catch (const BridgeError &error) {
        reply.status = QStringLiteral("failed");
        qDebug().noquote() << "downloadProgress:" << error.what();
    }
    if (!self)
        co_return;
    _polled = false;
    if (!polling() || path != _path)
        co_return;
    ++_pollCount;
    const bool failed = reply.failed();
    // _pollCount counts every poll since the start, not only failed ones. With fallbackPoll 10, a
    // failure at poll 4 keeps polling, while a failure at poll 10 or later stops polling and opens
    // the browser.
    if (failed && _pollCount >= fallbackPoll) {
        stopPolling();
        fallBackToBrowser(QStringLiteral("the download failed: ") + reply.error);
        co_return;
    }
    if (failed) {
        // A failed download is never finished: its file is not there. The bar keeps what it
        // showed until the fallback.
        co_return;
    }
    setProgress(progressOf(reply));
    if (_progress >= 1.0) {
        stopPolling();
        UrlLauncher::openFolder(QFileInfo(path).absolutePath());
    }
}

void UpdateAppWidgetState::cancel() {
    setProgress(0);
    const QString path = _path;
    // The engine is told to cancel only when a download was being polled. The detached call has no
    // context, so it runs to its end whatever happens to this state.
    const bool wasPolling = polling();
    stopPolling();
    if (wasPolling && !path.isEmpty())
        detach(BridgeMgr::dBridge().downloadCancel(path), nullptr, QStringLiteral("download cancel"));
}

void UpdateAppWidgetState::stopPolling() {
    // pollingChanged is emitted only when the timer really stopped, so repeated calls stay quiet.
    const bool was = _progressTimer.isActive();
    _progressTimer.stop();
    _polled = false;
    closeProgressDialog();
    if (was)
        emit pollingChanged();
}

void UpdateAppWidgetState::openProgressDialog() {
    if (_progressDialog != 0)
        return;
    const QPointer<UpdateAppWidgetState> self(this);
    _progressDialog = DialogHost::instance()->open(
        DialogKind::Hosted,
        {{QStringLiteral("source"), progressSource}, {QStringLiteral("progress"), _progress}},
        [self](int, const QString &action) {
            if (self && action == QLatin1String("cancel"))
                self->cancel();
        },
        [self] {
            // The host's closed callback clears the id, so the next start can open a new progress
            // dialog.
            if (self)
                self->_progressDialog = 0;
        });
}

void UpdateAppWidgetState::closeProgressDialog() {
    // The id is cleared before closing, so a closed callback that reaches this state finds 0
    // either way.
    const int id = _progressDialog;
    _progressDialog = 0;
    // Found, not made: at the end of the run the host may already be gone.
    if (DialogHost *host = ServiceRegistry::find<DialogHost>(); id != 0 && host != nullptr)
        host->close(id);
}
