/*
 * Runs one Start or Stop of the node through the daemon bridge, with the waiting indicator shown
 * until the bridge answers. The app-wide loading-waiting flag lets only one run at a time. A
 * verified result is written to DesktopSettings as whether the member left the node earning;
 * resumeAtLaunch reads this at the next launch to start the node again. showFailure then picks
 * what the member sees.
 */
#include "services/NodeAction.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/Indicators.h"
#include "services/DesktopSettings.h"
#include "services/DialogIP5ErrorHelper.h"
#include "services/GlobalService.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <exception>

namespace NodeAction {

namespace {

// Code shown when the bridge itself failed (no engine reply to show).
constexpr int exceptionCode = 1104;
// Code shown when the engine's reply to a failed order cannot be read.
constexpr int unreadableReplyCode = -996;

QString text(const char *key) {
    return QCoreApplication::translate("NodeAction", key);
}

// Cases are taken in order: an exception text, then a verified result (closes the sheet), then the
// IP limit while the bridge is offline, then the engine's JSON reply.
void showFailure(DaemonBridge &bridge, Kind kind, const DaemonRunResult &result, const QString &failure) {
    DialogCommonErrorHelper *errorSheet = DialogCommonErrorHelper::instance();
    const QString title = kind == Start ? text("startupError") : text("shutdownError");
    if (!failure.isEmpty()) {
        errorSheet->showBottomSheet({{QStringLiteral("error"), title},
                                     {QStringLiteral("code"), exceptionCode},
                                     {QStringLiteral("msg"), failure}});
        return;
    }
    if (result.verified) {
        errorSheet->closeCommonErrorDialog();
        return;
    }
    if (!bridge.online && GlobalService::instance().ipError().contains(ipLimitText)) {
        DialogIP5ErrorHelper::instance()->showBottomSheet();
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(result.r.toUtf8());
    const QJsonObject reply = document.object();
    int code = unreadableReplyCode;
    QString msg = result.r;
    // A reply that is not a JSON object, or lacks a numeric "code", keeps -996 and shows the raw
    // text. {"code":2001,"msg":"x"} shows 2001 with "x".
    if (document.isObject() && reply.value(QLatin1String("code")).isDouble()) {
        code = reply.value(QLatin1String("code")).toInt();
        msg = reply.value(QLatin1String("msg")).toString();
    }
    if (code == 0) {
        // The engine took the order but the state did not confirm it (yet): nothing to show.
        errorSheet->closeCommonErrorDialog();
        return;
    }
    errorSheet->showBottomSheet({{QStringLiteral("error"), title},
                                 {QStringLiteral("code"), code},
                                 {QStringLiteral("msg"), ErrorCode::withFileDetail(code, msg)}});
}

} // namespace

QCoro::Task<bool> run(Kind kind) {
    // A call while the flag is set returns false at once, without touching the bridge or the
    // indicator.
    if (GlobalService::instance().loadingWaiting())
        co_return false;
    DaemonBridge &bridge = BridgeMgr::dBridge();
    GlobalService::instance().upDataLoadingWaiting(true);
    Indicators::instance()->showWaiting(kind == Start ? text("waitStart") : text("waitStop"));

    DaemonRunResult result;
    QString failure;
    try {
        if (kind == Start)
            result = co_await bridge.startDaemon();
        else
            result = co_await bridge.stopDaemon();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
        // An exception with an empty what() still counts as a failure, so it is never taken for
        // success.
        if (failure.isEmpty())
            failure = QStringLiteral("error");
    }

    // The indicator always closes, so that the window is never left covered.
    Indicators::instance()->closesWaiting();
    GlobalService::instance().upDataLoadingWaiting(false);
    qDebug().noquote() << (kind == Start ? "startDaemon" : "stopDaemon") << "verified:" << result.verified
                       << "r:" << result.r << failure;
    const bool verified = failure.isEmpty() && result.verified;
    // Only a verified result is remembered; a failed attempt keeps the earlier stored choice.
    if (verified)
        co_await DesktopSettings::setMemberLeftEarning(kind == Start);
    showFailure(bridge, kind, result, failure);
    co_return verified;
}

QCoro::Task<bool> resumeAtLaunch() {
    if (!DesktopSettings::resumeAtLaunch() || !DesktopSettings::memberLeftEarning())
        co_return false;
    DaemonBridge &bridge = BridgeMgr::dBridge();
    // The bridge's first look at the node is still under way: wait for its answer.
    while (bridge.isChecking())
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    // A node that already runs needs no resume; false, since no start was made.
    if (bridge.running)
        co_return false;
    qDebug() << "resuming earning: the node was earning when the program ended";
    co_return co_await run(Start);
}

} // namespace NodeAction
